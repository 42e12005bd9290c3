#pragma once

#include "Hints.h"
#include "Product.h"
#include "TitleGridModel.h"
#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Query.h"

#include <QMainWindow>
#include <QTimer>

#include <memory>

namespace Ui { class TForm1; }
class QLabel;
class Shell;
class TForm2;

// The main window: the list of titles, the search page and the about page, a status bar with
// hints and a clock. It owns the poem store for the whole run: the connection, the one result
// set and the data source every view binds to.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(Shell &shell, const Product &product = Product::built(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    store::DataSource &dataSource() { return DataSource1; }
    // The detail window that a double-click on the list opens.
    void setDetailWindow(TForm2 *form) { Form2 = form; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void setHitCounter(int count);
    void showCurrentRowInGrid();
    void setUpGrid();
    void fillAboutPage();
    template <typename Signal, typename Sender>
    void wire(Sender *sender, Signal signal, void (TForm1::*handler)());

    std::unique_ptr<Ui::TForm1> ui;
    Shell &m_shell;
    const Product m_product;
    QString v_prdir;
    store::Connection FDConnection1;
    store::Query FDQuery1;
    store::DataSource DataSource1;
    TitleGridModel m_titles;
    HintTracker m_hints;
    QLabel *m_hintPanel;
    QLabel *m_clockPanel;
    QTimer Timer1;
    TForm2 *Form2 = nullptr;
    bool m_shown = false;
    bool m_exitConfirmed = false;
};
