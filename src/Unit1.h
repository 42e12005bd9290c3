#pragma once

// The main window, TForm1: the list of titles, the search page and the about page.

#include "ErrorBoundary.h"
#include "Product.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace Ui { class TForm1; }
namespace store {
class DataSource;
class Query;
}
class Announcer;
class ClickableLabel;
class PageKeys;
class Run;
class Shell;
class StatusPanels;
class TForm2;

// The main window: the list of titles, the search page and the about page, a status bar with
// hints and a clock. Its views read the run's result set through the run's data source; it
// starts the run once shown and ends it when the user confirms the exit. It creates the detail
// window, hidden until a title is opened.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    TForm1(Run &run, Shell &shell, const Product &product = Product::built(),
           QWidget *parent = nullptr);
    ~TForm1() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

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

    // The window's size, fixed as the form has it, and its place in the middle of the screen.
    void fixGeometry();
    void centreOnScreen();
    // What a screen reader is told beyond Qt's own: the phrase box read whole, controls
    // described by their hints, the pages' visibility, and the announcer.
    void setUpAccessibility();
    // Ends the run after a failed start, which the run tells, and the program with it.
    void stop();
    // The exit question, its prompt in the status bar while it is open; true for Yes.
    bool confirmExit();
    // Ends the run after a Yes; a close of the window that follows asks nothing.
    void endRun();
    // Changes the result set under the busy pointer, then shows how many poems it holds (also
    // after a failed change: what the list holds then), moves on to the list, and says the
    // number.
    template <typename Change>
    void showResultOf(Change change);
    void setHitCounter(int count);
    // Hands the address of the about page's `link` to the desktop and tells a screen reader
    // that it did.
    void openLink(const ClickableLabel *link);
    template <typename Signal, typename Sender>
    void wire(Sender *sender, Signal signal, void (TForm1::*handler)());

    std::unique_ptr<Ui::TForm1> ui;
    Run &m_run;
    Shell &m_shell;
    const Product m_product;
    ErrorBoundary m_boundary;
    // The run's result set and the data source every view binds to.
    store::Query &FDQuery1;
    store::DataSource &DataSource1;
    StatusPanels *m_status;
    PageKeys *m_pages;
    Announcer *m_announcer;
    QTimer Timer1;
    // The detail window, a child window of this one; its handlers report through m_boundary, so
    // it is destroyed first.
    std::unique_ptr<TForm2> Form2;
    bool m_shown = false;
};
