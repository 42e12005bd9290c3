#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class TForm2; }
namespace store { class DataSource; }
class Announcer;
class ErrorBoundary;

// The detail window: the title and full text of the result set's current row, and a navigator
// that steps through the rows. It keeps nothing of its own; the list follows every step.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    // Every handler of the window runs inside `boundary`.
    TForm2(store::DataSource &source, ErrorBoundary &boundary, QWidget *parent = nullptr);
    ~TForm2() override;

    // Shows the window modally on the current row, "Fotó" and "Felolvas" disabled (they have
    // no command), and returns once it is closed.
    void showModal();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCurrentRow();
    void announceStep();

    std::unique_ptr<Ui::TForm2> ui;
    store::DataSource &DataSource1;
    ErrorBoundary &m_boundary;
    Announcer *m_announcer;
};
