#include "Unit2.h"

#include "Accessibility.h"
#include "ErrorBoundary.h"
#include "TwoStatePicture.h"

#include "store/DataSource.h"
#include "store/Query.h"
#include "ui_Unit2.h"

#include <QScreen>

TForm2::TForm2(store::DataSource &source, ErrorBoundary &boundary, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm2>()), DataSource1(source),
      m_boundary(boundary)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(410, 490);
    ui->Panel2->setContentsMargins(5, 5, 5, 5);
    ui->BitBtn1->setIcon(twoStatePicture(QStringLiteral("photo")));
    ui->BitBtn2->setIcon(twoStatePicture(QStringLiteral("speak")));
    ui->DBNavigator1->bind(DataSource1, m_boundary);
    // A reader hears where each step led; where a button gave out at an end, the keyboard
    // goes to the new poem's text, the same place every time.
    m_announcer = new Announcer(this);
    ui->DBNavigator1->setFocusWhenUnavailable(ui->Memo1);
    m_boundary.connect(ui->DBNavigator1, &RecordNavigator::moved, this,
                       [this] { announceStep(); });
    // The text is read with the keyboard too: a caret, selection and copying, but no editing;
    // Tab leaves it for the navigator.
    ui->Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ui->Memo1->setTabChangesFocus(true);
    ui->DBNavigator1->setAccessibleName(QStringLiteral("Léptetés a versek között"));
    m_boundary.connect(&DataSource1, &store::DataSource::dataSetChanged, this,
                       [this] { showCurrentRow(); });
    m_boundary.connect(&DataSource1, &store::DataSource::scrolled, this,
                       [this] { showCurrentRow(); });
    showCurrentRow();
}

TForm2::~TForm2() = default;

void TForm2::showModal()
{
    ui->BitBtn1->setEnabled(false);
    ui->BitBtn2->setEnabled(false);
    ui->Memo1->setFocus(Qt::OtherFocusReason); // where a reader starts reading
    exec();
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *where = screen())
        move(where->availableGeometry().center() - rect().center());
}

void TForm2::showCurrentRow()
{
    const store::Query &query = DataSource1.dataSet();
    const QString title = m_boundary.read(DataSource1, [&] { return query.currentTitle(); });
    ui->Label1->setText(title);
    // The caption stays as it is; a screen reader names the window by its poem too.
    setAccessibleName(title.isEmpty() ? QString() : windowTitle() + QLatin1Char(' ') + title);
    ui->Memo1->setPlainText(m_boundary.read(DataSource1, [&] { return query.currentText(); }));
}

void TForm2::announceStep()
{
    const store::Query &query = DataSource1.dataSet();
    if (query.currentRow() < 0)
        return;
    m_announcer->announce(
            stepAnnouncement(ui->Label1->text(), query.currentRow(), query.count()));
}
