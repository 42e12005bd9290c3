#include "Unit1.h"

#include "ErrorReport.h"
#include "Pictures.h"
#include "Shell.h"
#include "Unit2.h"
#include "store/WorkingCopy.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>

namespace {

// The busy pointer of database work for as long as the object lives, also when a command fails.
class BusyPointer
{
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

const QString ExitPrompt = QStringLiteral("Program használatásan befejezése ?");
const QString ExitCaption = QStringLiteral("Figyelem:");
const QString ExitQuestion = QStringLiteral("Biztosan be kívánja fejezni a program használatát ?");

QLabel *addPanel(QStatusBar *bar, int width, Qt::Alignment alignment, const QString &name)
{
    auto *panel = new QLabel(bar);
    panel->setObjectName(name);
    panel->setFixedWidth(width);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    bar->addWidget(panel);
    return panel;
}

} // namespace

TForm1::TForm1(Shell &shell, const Product &product, QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      m_shell(shell),
      m_product(product),
      FDQuery1(FDConnection1),
      DataSource1(FDQuery1),
      m_titles(DataSource1)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/images/pelmaro.png")));

    // The client area below the menu bar is 702 x 549, the status bar's 19 rows included.
    ui->StatusBar1->setFixedHeight(19);
    ui->ClientArea->setFixedSize(702, 549 - 19);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_hintPanel = addPanel(ui->StatusBar1, 500, Qt::AlignLeft, QStringLiteral("StatusPanel0"));
    m_clockPanel = addPanel(ui->StatusBar1, 200, Qt::AlignHCenter, QStringLiteral("StatusPanel1"));

    ui->Lehetsgek1->menuAction()->setStatusTip(ui->Lehetsgek1->statusTip());
    m_hints.follow(ui->MainMenu1);
    m_hints.follow(ui->Lehetsgek1);
    connect(&m_hints, &HintTracker::changed, m_hintPanel, &QLabel::setText);

    ui->BitBtn1->setIcon(twoStatePicture(QStringLiteral("search")));
    ui->BitBtn2->setIcon(twoStatePicture(QStringLiteral("reset")));
    fillAboutPage();
    ui->Label10->adjustSize();
    ui->Label11->adjustSize();

    setUpGrid();

    wire(ui->Lexikon1, &QAction::triggered, &TForm1::Lexikon1Click);
    wire(ui->Keress1, &QAction::triggered, &TForm1::Keress1Click);
    wire(ui->Bemutatkozs1, &QAction::triggered, &TForm1::Bemutatkozs1Click);
    wire(ui->Kilps1, &QAction::triggered, &TForm1::Kilps1Click);
    wire(ui->BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
    wire(ui->BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
    wire(ui->Label5, &ClickableLabel::clicked, &TForm1::Label5Click);
    wire(ui->Label6, &ClickableLabel::clicked, &TForm1::Label6Click);
    wire(ui->Label7, &ClickableLabel::clicked, &TForm1::Label7Click);
    wire(ui->Label8, &ClickableLabel::clicked, &TForm1::Label8Click);
    wire(ui->Label9, &ClickableLabel::clicked, &TForm1::Label9Click);
    wire(&Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    Timer1.start(1000);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

TForm1::~TForm1()
{
    // A window torn down without the exit sequence (the event loop ended otherwise) closes its
    // data while the views bound to it still exist.
    FDConnection1.close();
}

template <typename Signal, typename Sender>
void TForm1::wire(Sender *sender, Signal signal, void (TForm1::*handler)())
{
    connect(sender, signal, this, [this, handler] { runHandler(m_shell, this, [&] {
        (this->*handler)();
    }); });
}

void TForm1::setUpGrid()
{
    QTableView *grid = ui->DBGrid1;
    grid->setModel(&m_titles);
    QPalette bodyText = grid->palette();
    bodyText.setColor(QPalette::Text, Qt::blue);
    grid->setPalette(bodyText);
    QFont titleFont = grid->font();
    titleFont.setBold(true);
    grid->horizontalHeader()->setFont(titleFont);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(true);
    grid->horizontalHeader()->setSortIndicatorShown(false);
    grid->setColumnWidth(0, 625);
    // Rows of one fixed height keep the list quick however many titles it holds.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->verticalHeader()->setFixedWidth(grid->fontMetrics().height() + 4);
    grid->setAccessibleName(QStringLiteral("Versek címei"));
    for (QWidget *part : {grid->viewport(), grid->horizontalHeader()->viewport(),
                          grid->verticalHeader()->viewport()})
        part->installEventFilter(this);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    FDQuery1.moveTo(current.row());
            });
    connect(&DataSource1, &store::DataSource::dataSetChanged, this,
            &TForm1::showCurrentRowInGrid);
    connect(&DataSource1, &store::DataSource::scrolled, this, &TForm1::showCurrentRowInGrid);
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    runHandler(m_shell, this, [this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    runHandler(m_shell, this, [&] { FormClose(event); });
}

bool TForm1::event(QEvent *event)
{
    // Hints reach the status bar through HintTracker; Qt's own status tips would hide its panels.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click anywhere on the grid: a title, the heading, the indicator or below the rows.
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        runHandler(m_shell, this, [this] { DBGrid1DblClick(); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormShow()
{
    v_prdir = QDir::currentPath();
    const store::WorkingCopy workingCopy(v_prdir);
    try {
        workingCopy.write(m_product.dataImage);
    } catch (const store::ImageError &) {
        return stop(QStringLiteral("Hiba történt - 1 !"));
    } catch (const store::WriteError &) {
        return stop(QStringLiteral("Hiba történt - 2 !"));
    }
    if (!workingCopy.exists())
        return stop(QStringLiteral("Nem található az adatállomány !"));
    FDConnection1.setDatabase(workingCopy.path());
    try {
        FDConnection1.open();
    } catch (const std::exception &) {
        return stop(QStringLiteral("Adatállomány nem nyitható meg !"));
    }
    try {
        FDQuery1.open();
    } catch (const std::exception &) {
        return stop(QStringLiteral("Lekérdezés nem hajtható végre !"));
    }
    ui->Edit1->clear();
    setHitCounter(0);
    setHitCounter(FDQuery1.count());
    ui->PageControl1->setCurrentIndex(0);
}

void TForm1::stop(const QString &message)
{
    m_shell.inform(this, message);
    // Nothing of a failed start is left in the user's folder.
    closeData();
    m_shell.terminate();
}

void TForm1::closeData() noexcept
{
    FDConnection1.close();
    if (!v_prdir.isEmpty())
        store::WorkingCopy(v_prdir).remove();
}

void TForm1::FormClose(QCloseEvent *event)
{
    if (m_exitConfirmed) {
        event->accept();
        return;
    }
    m_hintPanel->setText(ExitPrompt);
    if (!m_shell.ask(this, ExitCaption, ExitQuestion)) {
        event->ignore();
        return;
    }
    m_hintPanel->clear();
    closeData();
    m_exitConfirmed = true;
    event->accept();
}

void TForm1::Kilps1Click()
{
    m_hintPanel->setText(ExitPrompt);
    if (m_shell.ask(this, ExitCaption, ExitQuestion)) {
        closeData();
        m_exitConfirmed = true; // the close that ending the program may bring asks nothing
        m_shell.terminate();
    }
    m_hintPanel->clear();
}

void TForm1::Lexikon1Click()
{
    ui->PageControl1->setCurrentIndex(0);
}

void TForm1::Keress1Click()
{
    ui->PageControl1->setCurrentIndex(1);
}

void TForm1::Bemutatkozs1Click()
{
    ui->PageControl1->setCurrentIndex(2);
}

void TForm1::Timer1Timer()
{
    // The user's locale; Hungarian where none is chosen (the "C" locale), like the rest of the
    // window. A desktop's long time is hours, minutes and seconds: Qt's adds a time zone.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Hungarian, QLocale::Hungary);
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    const QDateTime now = m_shell.now();
    m_clockPanel->setText(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                          + locale.toString(now.time(), timeFormat.trimmed()));
}

void TForm1::DBGrid1DblClick()
{
    if (!Form2)
        return;
    Form2->BitBtn1()->setEnabled(false);
    Form2->BitBtn2()->setEnabled(false);
    Form2->exec();
}

void TForm1::BitBtn1Click()
{
    const BusyPointer busy;
    FDQuery1.search(ui->Edit1->text());
    setHitCounter(FDQuery1.count());
    ui->PageControl1->setCurrentIndex(0);
}

void TForm1::BitBtn2Click()
{
    const BusyPointer busy;
    FDQuery1.showAll();
    ui->Edit1->clear();
    setHitCounter(FDQuery1.count());
    ui->PageControl1->setCurrentIndex(0);
}

void TForm1::fillAboutPage()
{
    const auto paint = [](QLabel *label, const QColor &colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    const QColor teal(0x00, 0x80, 0x80);
    // The platform's colours for hot-tracked links and highlighted menu items.
    paint(ui->Label1, palette().color(QPalette::Link));
    paint(ui->Label2, palette().color(QPalette::Highlight));
    for (QLabel *label : {ui->Label3, ui->Label4, static_cast<QLabel *>(ui->Label5),
                          static_cast<QLabel *>(ui->Label6), static_cast<QLabel *>(ui->Label7),
                          static_cast<QLabel *>(ui->Label8), static_cast<QLabel *>(ui->Label9)})
        paint(label, teal);
    paint(ui->Label13, QColor(0x80, 0x00, 0x80));

    ui->Label2->setText(QStringLiteral("Készítette: %1.").arg(m_product.makerName));
    ui->Label3->setText(m_product.postalAddress);
    ui->Label4->setText(QStringLiteral("Tel.: %1.").arg(m_product.telephone));
    ui->Label5->setText(QStringLiteral("E-mail: ") + m_product.email);
    ui->Label6->setText(m_product.webAddresses[0]);
    ui->Label7->setText(m_product.webAddresses[1]);
    ui->Label8->setText(m_product.webAddresses[2]);
    ui->Label13->setText(m_product.advert);
}

void TForm1::Label5Click()
{
    m_shell.open(m_product.mailAddress());
}

void TForm1::Label6Click()
{
    m_shell.open(QUrl(m_product.webAddresses[0]));
}

void TForm1::Label7Click()
{
    m_shell.open(QUrl(m_product.webAddresses[1]));
}

void TForm1::Label8Click()
{
    m_shell.open(QUrl(m_product.webAddresses[2]));
}

void TForm1::Label9Click()
{
    m_shell.open(m_product.googlePlayPage());
}

void TForm1::setHitCounter(int count)
{
    ui->Label12->setText(QString::number(count));
    ui->Label12->adjustSize();
}

void TForm1::showCurrentRowInGrid()
{
    const int row = FDQuery1.currentRow();
    QTableView *grid = ui->DBGrid1;
    if (row < 0 || row == grid->currentIndex().row())
        return;
    const QModelIndex index = m_titles.index(row, 0);
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    grid->scrollTo(index);
}
