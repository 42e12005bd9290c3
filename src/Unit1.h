#pragma once

#include "ErrorBoundary.h"
#include "HintTracker.h"
#include "Product.h"
#include "TitleGridModel.h"
#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Query.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace Ui { class TForm1; }
class Announcer;
class QLabel;
class Run;
class Shell;
class TForm2;

// The main window: the list of titles, the search page and the about page, a status bar with
// hints and a clock. It owns the poem store for the whole run (the connection, the one result
// set and the data source every view binds to) and the detail window, created hidden after it.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // The window writes its working copy through `run` at start-up and removes it at the end.
    TForm1(Run &run, Shell &shell, const Product &product = Product::built(),
           QWidget *parent = nullptr);
    ~TForm1() override;

    // Once the end is decided: closes the data and removes the working copy; a close of the
    // window that follows asks nothing. Also for an end nobody can answer for (a signal).
    void finishRun() noexcept;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override; // how the menu was used

private:
    void FormShow();
    void FormClose(QCloseEvent *event);
    void Lexikon1Click();
    void Keress1Click();
    void Bemutatkozs1Click();
    void Kilps1Click();
    void Timer1Timer();
    void DBGrid1DblClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();
    void Label6Click();
    void Label7Click();
    void Label8Click();
    void Label9Click();

    // Shows one start-up failure and ends the program.
    void stop(const QString &message);
    // Closes the result set and the connection and removes the working copy.
    void closeData() noexcept;
    // Tells the user when the working copy could not be removed.
    void reportWorkingCopyLeft();
    void setHitCounter(int count);
    // Selects page `index` and gives the keyboard to its first control, as a page chosen from
    // the keyboard or the menu does. `reason` tells that control whether the keyboard brought it
    // there (a link shows its focus frame only then).
    void showPage(int index, Qt::FocusReason reason = Qt::OtherFocusReason);
    // From the menu: as the menu was used, with the keyboard or the pointer.
    void showPageFromMenu(int index);
    void stepPage(int step);
    void setUpKeys();
    void showCurrentRowInGrid();
    void setUpStatusBar();
    void setUpGrid();
    void fillAboutPage();
    // Hands a link's address to the desktop and tells a screen reader that it did.
    void openLink(const QUrl &address, const QLabel *link);
    template <typename Signal, typename Sender>
    void wire(Sender *sender, Signal signal, void (TForm1::*handler)());

    std::unique_ptr<Ui::TForm1> ui;
    Run &m_run;
    Shell &m_shell;
    const Product m_product;
    ErrorBoundary m_boundary;
    QString v_prdir;
    store::Connection FDConnection1;
    store::Query FDQuery1;
    store::DataSource DataSource1;
    TitleGridModel m_titles;
    HintTracker m_hints;
    QLabel *m_hintPanel;
    QLabel *m_clockPanel;
    Announcer *m_announcer;
    QTimer Timer1;
    // The detail window, a child window of this one; its handlers report through m_boundary and
    // read through DataSource1, so it is destroyed first, before the members it refers to.
    std::unique_ptr<TForm2> Form2;
    // Whether the menu was last worked with keys rather than the pointer.
    bool m_menuByKeyboard = false;
    bool m_shown = false;
    bool m_exitConfirmed = false;
};
