#include "Unit2.h"

#include "Pictures.h"

#include "store/DataSource.h"
#include "store/Query.h"
#include "ui_Unit2.h"

#include <QScreen>

TForm2::TForm2(store::DataSource &source, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm2>()), DataSource1(source)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(410, 490);
    ui->Panel2->setContentsMargins(5, 5, 5, 5);
    ui->BitBtn1->setIcon(twoStatePicture(QStringLiteral("photo")));
    ui->BitBtn2->setIcon(twoStatePicture(QStringLiteral("speak")));
    ui->DBNavigator1->setDataSource(&DataSource1);
    connect(&DataSource1, &store::DataSource::dataSetChanged, this, &TForm2::showCurrentRow);
    connect(&DataSource1, &store::DataSource::scrolled, this, &TForm2::showCurrentRow);
    showCurrentRow();
}

TForm2::~TForm2() = default;

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *where = screen())
        move(where->availableGeometry().center() - rect().center());
}

QPushButton *TForm2::BitBtn1() const
{
    return ui->BitBtn1;
}

QPushButton *TForm2::BitBtn2() const
{
    return ui->BitBtn2;
}

void TForm2::showCurrentRow()
{
    const store::Query &query = DataSource1.dataSet();
    ui->Label1->setText(query.currentTitle());
    // Lines are stored with CR LF; the text box breaks lines on LF alone.
    QString text = query.currentText();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ui->Memo1->setPlainText(text);
}
