// The main window, TForm1: its handlers.

#include "Unit1.h"

#include "AboutPage.h"
#include "Accessibility.h"
#include "BusyPointer.h"
#include "EnterClicks.h"
#include "PageKeys.h"
#include "PhraseLimit.h"
#include "PoemOpener.h"
#include "Run.h"
#include "Shell.h"
#include "StatusPanels.h"
#include "TwoStatePicture.h"
#include "Unit2.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QLayout>
#include <QScreen>

namespace {

const QString ExitPrompt = QStringLiteral("Program használatásan befejezése ?");
const QString ExitCaption = QStringLiteral("Figyelem:");
const QString ExitQuestion = QStringLiteral("Biztosan be kívánja fejezni a program használatát ?");

// The about page's links, each with the address it hands to the desktop.
struct LinkSpec
{
    ClickableLabel *Ui::TForm1::*label;
    QUrl (*address)(const Product &);
};

const LinkSpec Links[] = {
    {&Ui::TForm1::Label5, [](const Product &maker) { return maker.mailAddress(); }},
    {&Ui::TForm1::Label6, [](const Product &maker) { return QUrl(maker.webAddresses[0]); }},
    {&Ui::TForm1::Label7, [](const Product &maker) { return QUrl(maker.webAddresses[1]); }},
    {&Ui::TForm1::Label8, [](const Product &maker) { return QUrl(maker.webAddresses[2]); }},
    {&Ui::TForm1::Label9, [](const Product &maker) { return maker.googlePlayPage(); }},
};

} // namespace

TForm1::TForm1(Run &run, Shell &shell, const Product &product, QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TForm1>()),
      m_run(run),
      m_shell(shell),
      m_product(product),
      m_boundary(shell, this),
      FDQuery1(run.query()),
      DataSource1(run.dataSource())
{
    // Before any control exists, so that none is given Qt's own interface first.
    installAccessibleInterfaces();
    ui->setupUi(this);
    setUpAccessibility();
    fixGeometry();
    setWindowIcon(readerIcon());
    m_status = new StatusPanels(ui->StatusBar1, ui->MainMenu1, ui->Lehetsgek1);

    ui->BitBtn1->setIcon(twoStatePicture(QStringLiteral("search")));
    ui->BitBtn2->setIcon(twoStatePicture(QStringLiteral("reset")));
    fillAboutPage(*ui, m_product, palette());
    ui->Label10->adjustSize();
    ui->Label11->adjustSize();
    // A phrase is never cut to the text box's default limit; a text too long to handle is
    // refused whole and the user told so.
    m_boundary.connect(new PhraseLimit(ui->Edit1), &PhraseLimit::refused, this,
                       [this] { m_shell.inform(this, PhraseLimit::refusal()); });

    ui->DBGrid1->bind(DataSource1, m_boundary);
    m_pages = new PageKeys(this, ui->PageControl1, {ui->DBGrid1, ui->Edit1, ui->Label5},
                           ui->MainMenu1, ui->Lehetsgek1, m_boundary);

    wire(ui->Lexikon1, &QAction::triggered, &TForm1::Lexikon1Click);
    wire(ui->Keress1, &QAction::triggered, &TForm1::Keress1Click);
    wire(ui->Bemutatkozs1, &QAction::triggered, &TForm1::Bemutatkozs1Click);
    wire(ui->Kilps1, &QAction::triggered, &TForm1::Kilps1Click);
    wire(new PoemOpener(ui->DBGrid1), &PoemOpener::openRequested, &TForm1::DBGrid1DblClick);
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

    centreOnScreen();
    // Hidden until a title is opened.
    Form2 = std::make_unique<TForm2>(DataSource1, m_boundary, this);
}

void TForm1::fixGeometry()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The client area below the menu bar is 702 x 549, the status bar's 19 rows included.
    ui->StatusBar1->setFixedHeight(19);
    ui->ClientArea->setFixedSize(702, 549 - 19);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm1::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TForm1::setUpAccessibility()
{
    // The phrase box read whole, before it is first shown.
    readWholeLine(ui->Edit1);
    // Each control described by its hint, where the form gives no words of its own.
    describeByStatusTips(this);
    reportPagesVisibility(ui->PageControl1);
    // The number found and an opened link, heard without moving the keyboard.
    m_announcer = new Announcer(ui->ClientArea);
}

TForm1::~TForm1() = default;

template <typename Signal, typename Sender>
void TForm1::wire(Sender *sender, Signal signal, void (TForm1::*handler)())
{
    m_boundary.connect(sender, signal, this, [this, handler] { (this->*handler)(); });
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
    // Hints reach the status bar through StatusPanels; Qt's own status tips would hide its
    // panels.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TForm1::FormShow()
{
    if (m_run.start(m_product.dataImage) != Run::Failure::None)
        return stop();
    ui->Edit1->clear();
    setHitCounter(0);
    setHitCounter(FDQuery1.count());
    ui->PageControl1->setCurrentIndex(0);
}

void TForm1::stop()
{
    // Nothing of a failed start is left in the user's folder; the run says what failed.
    m_run.end(Run::End::StartFailed, this);
    m_shell.terminate();
}

bool TForm1::confirmExit()
{
    m_status->showPrompt(ExitPrompt);
    return m_shell.ask(this, ExitCaption, ExitQuestion);
}

void TForm1::endRun()
{
    m_run.end(Run::End::Answered, this);
}

void TForm1::FormClose(QCloseEvent *event)
{
    // The run ended otherwise (the menu, or from outside): the close asks nothing.
    if (m_run.ended())
        return event->accept();
    if (!confirmExit())
        return event->ignore(); // the prompt stays until the next hint replaces it
    m_status->clearPrompt();
    endRun();
    event->accept();
}

void TForm1::Kilps1Click()
{
    if (confirmExit()) {
        endRun();
        m_shell.terminate();
    }
    m_status->clearAfterCommand();
}

void TForm1::Lexikon1Click()
{
    m_pages->showFromMenu(0);
}

void TForm1::Keress1Click()
{
    m_pages->showFromMenu(1);
}

void TForm1::Bemutatkozs1Click()
{
    m_pages->showFromMenu(2);
}

void TForm1::Timer1Timer()
{
    m_status->showTime(m_shell.now());
}

void TForm1::DBGrid1DblClick()
{
    Form2->showModal();
}

void TForm1::BitBtn1Click()
{
    showResultOf([this] { FDQuery1.search(ui->Edit1->text()); });
}

void TForm1::BitBtn2Click()
{
    showResultOf([this] {
        FDQuery1.showAll();
        ui->Edit1->clear();
    });
}

template <typename Change>
void TForm1::showResultOf(Change change)
{
    const BusyPointer busy;
    try {
        change();
    } catch (...) {
        setHitCounter(FDQuery1.count()); // what the list holds now: nothing
        throw;
    }
    setHitCounter(FDQuery1.count());
    m_pages->show(0); // the keyboard goes on in the list, which says its current title
    m_announcer->announce(hitCountAnnouncement(FDQuery1.count()));
}

void TForm1::Label5Click()
{
    openLink(ui->Label5);
}

void TForm1::Label6Click()
{
    openLink(ui->Label6);
}

void TForm1::Label7Click()
{
    openLink(ui->Label7);
}

void TForm1::Label8Click()
{
    openLink(ui->Label8);
}

void TForm1::Label9Click()
{
    openLink(ui->Label9);
}

void TForm1::openLink(const ClickableLabel *link)
{
    for (const LinkSpec &spec : Links) {
        if ((*ui).*spec.label == link)
            m_shell.open(spec.address(m_product));
    }
    m_announcer->announce(openedAnnouncement(link->text()));
}

void TForm1::setHitCounter(int count)
{
    ui->Label12->setText(QString::number(count));
    ui->Label12->adjustSize();
}
