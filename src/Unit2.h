#pragma once

#include <QDialog>

#include <memory>

namespace Ui { class TForm2; }
namespace store { class DataSource; }
class QPushButton;

// The detail window: the title and full text of the result set's current row, and a navigator
// that steps through the rows. It keeps nothing of its own; the list follows every step.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(store::DataSource &source, QWidget *parent = nullptr);
    ~TForm2() override;

    QPushButton *BitBtn1() const; // "Fotó"
    QPushButton *BitBtn2() const; // "Felolvas"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCurrentRow();

    std::unique_ptr<Ui::TForm2> ui;
    store::DataSource &DataSource1;
};
