#include "Unit1.h"

#include "Accessibility.h"
#include "EnterClicks.h"
#include "PoemOpener.h"
#include "PhraseLimit.h"
#include "Run.h"
#include "Shell.h"
#include "TwoStatePicture.h"
#include "Unit2.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QDir>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>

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

// A panel of the status bar at a fixed place. The bar's own layout would add its margins and
// spacing around the panels and push the window wider.
QLabel *addPanel(QStatusBar *bar, int left, int width, Qt::Alignment alignment,
                 const QString &name)
{
    auto *panel = new QLabel(bar);
    panel->setObjectName(name);
    panel->setGeometry(left, 0, width, bar->height());
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

} // namespace

TForm1::TForm1(Run &run, Shell &shell, const Product &product, QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      m_run(run),
      m_shell(shell),
      m_product(product),
      m_boundary(shell, this),
      FDQuery1(FDConnection1),
      DataSource1(FDQuery1),
      m_titles(DataSource1, m_boundary)
{
    installAccessibleInterfaces();
    ui->setupUi(this);
    readWholeLine(ui->Edit1);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(readerIcon());

    setUpStatusBar();
    m_announcer = new Announcer(ui->ClientArea);

    ui->BitBtn1->setIcon(twoStatePicture(QStringLiteral("search")));
    ui->BitBtn2->setIcon(twoStatePicture(QStringLiteral("reset")));
    fillAboutPage();
    ui->Label10->adjustSize();
    ui->Label11->adjustSize();
    // A phrase is never cut to the text box's default limit; a text too long to handle is
    // refused whole and the user told so.
    m_boundary.connect(new PhraseLimit(ui->Edit1), &PhraseLimit::refused, this,
                       [this] { m_shell.inform(this, PhraseLimit::refusal()); });

    setUpGrid();
    setUpKeys();

    wire(ui->Lexikon1, &QAction::triggered, &TForm1::Lexikon1Click);
    wire(ui->Keress1, &QAction::triggered, &TForm1::Keress1Click);
    wire(ui->Bemutatkozs1, &QAction::triggered, &TForm1::Bemutatkozs1Click);
    wire(ui->Kilps1, &QAction::triggered, &TForm1::Kilps1Click);
    wire(ui->BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
    wire(ui->BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
    new EnterClicks(ui->BitBtn1);
    new EnterClicks(ui->BitBtn2);
    wire(ui->Label5, &ClickableLabel::clicked, &TForm1::Label5Click);
    wire(ui->Label6, &ClickableLabel::clicked, &TForm1::Label6Click);
    wire(ui->Label7, &ClickableLabel::clicked, &TForm1::Label7Click);
    wire(ui->Label8, &ClickableLabel::clicked, &TForm1::Label8Click);
    wire(ui->Label9, &ClickableLabel::clicked, &TForm1::Label9Click);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setParent(this); // findable; the member is gone before the window's children are
    wire(&Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    Timer1.start(1000);
    // For screen readers: each control described by its hint, where the form gives no words
    // of its own.
    describeByStatusTips(this);
    reportPagesVisibility(ui->PageControl1);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }

    // Hidden until a title is opened.
    Form2 = std::make_unique<TForm2>(DataSource1, m_boundary, this);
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
    m_boundary.connect(sender, signal, this, [this, handler] { (this->*handler)(); });
}

void TForm1::setUpStatusBar()
{
    // The client area below the menu bar is 702 x 549, the status bar's 19 rows included.
    QStatusBar *bar = ui->StatusBar1;
    bar->setFixedHeight(19);
    ui->ClientArea->setFixedSize(702, 549 - 19);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_hintPanel = addPanel(bar, 0, 500, Qt::AlignLeft, QStringLiteral("StatusPanel0"));
    m_clockPanel = addPanel(bar, 500, 200, Qt::AlignHCenter, QStringLiteral("StatusPanel1"));

    ui->Lehetsgek1->menuAction()->setStatusTip(ui->Lehetsgek1->statusTip());
    m_hints.follow(ui->MainMenu1);
    m_hints.follow(ui->Lehetsgek1);
    connect(&m_hints, &HintTracker::changed, m_hintPanel, &QLabel::setText);
}

void TForm1::setUpGrid()
{
    TitleGrid *grid = ui->DBGrid1;
    grid->showTitles(&m_titles);
    wire(new PoemOpener(grid), &PoemOpener::openRequested, &TForm1::DBGrid1DblClick);
    m_boundary.connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                       [this](const QModelIndex &current, const QModelIndex &) {
                           if (current.isValid())
                               FDQuery1.moveTo(current.row());
                       });
    m_boundary.connect(&DataSource1, &store::DataSource::dataSetChanged, this,
                       [this] { showCurrentRowInGrid(); });
    m_boundary.connect(&DataSource1, &store::DataSource::scrolled, this,
                       [this] { showCurrentRowInGrid(); });
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_boundary.run([this] { FormShow(); });
    // The keyboard starts where the reader starts: on the list.
    if (ui->PageControl1->currentWidget() == ui->TabSheet1)
        ui->DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    m_boundary.run([&] { FormClose(event); });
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
    if (watched == ui->Lehetsgek1) {
        if (event->type() == QEvent::KeyPress)
            m_menuByKeyboard = true;
        else if (event->type() == QEvent::MouseButtonPress
                 || event->type() == QEvent::MouseButtonRelease)
            m_menuByKeyboard = false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Keys of the whole window. The list keeps Tab for moving between its cells, but not
// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up, which step through the pages;
// F10 opens the menu, as it does in other desktop programs.
void TForm1::setUpKeys()
{
    const struct
    {
        QKeySequence keys;
        int step;
    } pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[keys, step] : pageKeys) {
        auto *shortcut = new QShortcut(keys, this);
        m_boundary.connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            stepPage(step);
        });
    }
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    m_boundary.connect(menuKey, &QShortcut::activated, this, [this] {
        m_menuByKeyboard = true;
        ui->MainMenu1->setActiveAction(ui->Lehetsgek1->menuAction());
    });
    ui->Lehetsgek1->installEventFilter(this);
}

void TForm1::stepPage(int step)
{
    const int pages = ui->PageControl1->count();
    showPage((ui->PageControl1->currentIndex() + step + pages) % pages, Qt::TabFocusReason);
}

void TForm1::showPage(int index, Qt::FocusReason reason)
{
    QWidget *const first[] = {ui->DBGrid1, ui->Edit1, ui->Label5};
    // Otherwise the page switch itself would hand the new page the focus first, for no reason
    // given, and the control would never learn that the keyboard brought it.
    if (QWidget *old = focusWidget(); old && old != first[index])
        old->clearFocus();
    ui->PageControl1->setCurrentIndex(index);
    first[index]->setFocus(reason);
}

void TForm1::showPageFromMenu(int index)
{
    showPage(index, m_menuByKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void TForm1::FormShow()
{
    v_prdir = QDir::currentPath();
    const store::WorkingCopy *workingCopy = nullptr;
    try {
        workingCopy = &m_run.writeWorkingCopy(v_prdir, m_product.dataImage);
    } catch (const store::ImageError &) {
        return stop(QStringLiteral("Hiba történt - 1 !"));
    } catch (const store::UsersFileError &) {
        return stop(m_run.usersFileMessage());
    } catch (const store::WriteError &) {
        return stop(QStringLiteral("Hiba történt - 2 !"));
    }
    if (!workingCopy->exists())
        return stop(QStringLiteral("Nem található az adatállomány !"));
    FDConnection1.setDatabase(*workingCopy);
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
    reportWorkingCopyLeft();
    m_run.failStart();
    m_shell.terminate();
}

void TForm1::closeData() noexcept
{
    FDConnection1.close();
    m_run.removeWorkingCopy();
}

void TForm1::reportWorkingCopyLeft()
{
    if (m_run.workingCopyLeft())
        m_shell.inform(this, m_run.workingCopyLeftMessage());
}

void TForm1::finishRun() noexcept
{
    closeData();
    m_exitConfirmed = true;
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
    finishRun();
    reportWorkingCopyLeft();
    event->accept();
}

void TForm1::Kilps1Click()
{
    m_hintPanel->setText(ExitPrompt);
    if (m_shell.ask(this, ExitCaption, ExitQuestion)) {
        finishRun(); // the close that ending the program may bring asks nothing
        reportWorkingCopyLeft();
        m_shell.terminate();
    }
    // The pointer left the menu over some control; resting there, it brings no hint back.
    m_hints.settle();
    m_hintPanel->clear();
}

void TForm1::Lexikon1Click()
{
    showPageFromMenu(0);
}

void TForm1::Keress1Click()
{
    showPageFromMenu(1);
}

void TForm1::Bemutatkozs1Click()
{
    showPageFromMenu(2);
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
    Form2->showModal();
}

void TForm1::BitBtn1Click()
{
    const BusyPointer busy;
    try {
        FDQuery1.search(ui->Edit1->text());
    } catch (...) {
        setHitCounter(FDQuery1.count()); // what the list holds now: nothing
        throw;
    }
    setHitCounter(FDQuery1.count());
    showPage(0); // the keyboard goes on in the list, which says its current title
    m_announcer->announce(hitCountAnnouncement(FDQuery1.count()));
}

void TForm1::BitBtn2Click()
{
    const BusyPointer busy;
    try {
        FDQuery1.showAll();
    } catch (...) {
        setHitCounter(FDQuery1.count());
        throw;
    }
    ui->Edit1->clear();
    setHitCounter(FDQuery1.count());
    showPage(0);
    m_announcer->announce(hitCountAnnouncement(FDQuery1.count()));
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
    openLink(m_product.mailAddress(), ui->Label5);
}

void TForm1::Label6Click()
{
    openLink(QUrl(m_product.webAddresses[0]), ui->Label6);
}

void TForm1::Label7Click()
{
    openLink(QUrl(m_product.webAddresses[1]), ui->Label7);
}

void TForm1::Label8Click()
{
    openLink(QUrl(m_product.webAddresses[2]), ui->Label8);
}

void TForm1::Label9Click()
{
    openLink(m_product.googlePlayPage(), ui->Label9);
}

void TForm1::openLink(const QUrl &address, const QLabel *link)
{
    m_shell.open(address);
    m_announcer->announce(openedAnnouncement(link->text()));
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
