// The main window: start-up and its failures, exit by menu and by closing, the list, the hints
// in the status bar and the clock.

#include "ResourceLimits.h"
#include "RowIndicator.h"
#include "OutsideEnd.h"
#include "QtEnd.h"
#include "QtInternals.h"
#include "TestSupport.h"
#include "TitleGrid.h"
#include "TitleGridModel.h"
#include "store/Query.h"
#include "store/WorkingCopy.h"

#include "ImageWriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <tuple>

#include <csignal>

#ifdef Q_OS_UNIX
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include "OutsideEnd_win_p.h"

#include <QThread>

#include <chrono>
#include <future>
#endif


namespace {

QString panel(const Reader &reader, int index)
{
    return reader.find<QLabel>(QString("StatusPanel%1").arg(index))->text();
}

const QString ExitQuestion = "Figyelem:|Biztosan be kívánja fejezni a program használatát ?";
const QString ExitPrompt = "Program használatásan befejezése ?";

// Acts on the next message box shown modally, once it is up; `act` answers it. One that is still
// open 30 seconds later is closed and `gaveUp` set, so that an answer that does not work cannot
// leave the test waiting for ever. Stops looking when `context` goes.
void whenAMessageBoxIsUp(QObject *context, std::function<void(QMessageBox *)> act,
                         bool *gaveUp = nullptr)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, gaveUp] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->deleteLater();
        poll->stop();
        act(box);
        QTimer::singleShot(30000, box, [box, gaveUp] {
            if (gaveUp)
                *gaveUp = true;
            box->done(QMessageBox::Cancel);
        });
    });
    poll->start(10);
}

QStringList buttonsOf(const QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *button : box->buttons())
        texts << button->text();
    return texts;
}

// Three rows of one column, nothing in them; `text` in the header of `section` of `orientation`
// under `role` alone.
class HeaderModel : public QAbstractTableModel
{
public:
    HeaderModel(Qt::Orientation orientation, int section, const QString &text, int role)
        : m_orientation(orientation), m_section(section), m_text(text), m_role(role)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == m_orientation && section == m_section && role == m_role)
            return m_text;
        return {};
    }

private:
    Qt::Orientation m_orientation;
    int m_section;
    QString m_text;
    int m_role;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpShowsTheWholeList();
    void startUpFailuresShowOneMessageAndEnd_data();
    void startUpFailuresShowOneMessageAndEnd();
    void exitByMenu_data();
    void exitByMenu();
    void exitByClosingTheWindow();
    void theDesktopsExitQuestion_data();
    void theDesktopsExitQuestion();
    void theDesktopsMessages_data();
    void theDesktopsMessages();
    void aWorkingCopyLeftAtExitIsReported_data();
    void aWorkingCopyLeftAtExitIsReported();
#ifdef Q_OS_UNIX
    void limitsAreRaisedAndChecked_data();
    void limitsAreRaisedAndChecked();
    void aSignalEndsEvenWhenTheEventLoopDoesNotAnswer_data();
    void aSignalEndsEvenWhenTheEventLoopDoesNotAnswer();
    void anAnsweredSignalEndsTheProcessByThatSignal_data();
    void anAnsweredSignalEndsTheProcessByThatSignal();
    void aThreadQtCannotStartEndsTheProgram();
    void signalsAreLeftAsTheyWereFound();
#else
    void theConsoleEndIsAnsweredOnTheUserInterfaceThread();
    void theConsoleEndAfterTheEventLoopWaitsForTheTidyEnd();
#endif
    void everyEndGoesThroughTheRunsOneDoor_data();
    void everyEndGoesThroughTheRunsOneDoor();
    void qtsWarningOfAThreadNotStartedIsKnown_data();
    void qtsWarningOfAThreadNotStartedIsKnown();
    void listFollowsKeysAndHeadingDoesNotSort();
    void listHeadersAreATablesOwn_data();
    void listHeadersAreATablesOwn();
    void homeAndEndGoToTheFirstAndLastTitle_data();
    void homeAndEndGoToTheFirstAndLastTitle();
    void pressOnTheIndicatorTakesTheRow();
    void pageCommands();
    void hintsReachTheStatusBar();
    void onlyLinkLabelsShowTooltips();
    void clockShowsLocalDateAndTime_data();
    void clockShowsLocalDateAndTime();
    void clientAreaAndStatusPanels();
    void listShowsNoSelectionColourWithoutFocus();
    void keysSwitchPagesFromAnywhere_data();
    void keysSwitchPagesFromAnywhere();
    void controlsAreNamedAndDescribed();
    void failedReadsAreReportedOncePerAction();
};

void TestMainWindow::startUpShowsTheWholeList()
{
    Reader reader;
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 2); // before start-up
    reader.find<QLineEdit>("Edit1")->setText("maradék");
    reader.start();

    QCOMPARE(reader.form->windowTitle(), QString("Pelmaro összes költeménye:"));
    QVERIFY(reader.shell.informed.isEmpty());
    QCOMPARE(reader.shell.terminations, 0);
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 0);
    QCOMPARE(reader.find<QLineEdit>("Edit1")->text(), QString());
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("22"));

    const QTableView *grid = reader.find<QTableView>("DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 22);
    QCOMPARE(shownHeader(grid->model(), 0, Qt::Horizontal), QString("Cím"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QString("ŐSZI ÉNEK"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(reader.form->focusWidget(), grid); // where the keyboard starts
    QCOMPARE(shownHeader(grid->model(), 0, Qt::Vertical), QString("▶"));
    QCOMPARE(shownHeader(grid->model(), 1, Qt::Vertical), QString());

    // The copy is written to the current folder, whatever folder the program lives in.
    QVERIFY(readAll(reader.workingCopy()) == readAll(builtImage()));
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/Pelmaro.db"));
}

void TestMainWindow::startUpFailuresShowOneMessageAndEnd_data()
{
    QTest::addColumn<QString>("image"); // relative to the scratch folder's "images" folder
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QByteArray>("inTheWay"); // a Pelmaro.db of the user's there before
    QTest::addColumn<QString>("message");     // {path}: that file's

    QTest::newRow("no data image") << "none.db" << false << QByteArray() << "Hiba történt - 1 !";
    QTest::newRow("the folder cannot be written") << "" << true << QByteArray()
                                                  << "Hiba történt - 2 !";
    QTest::newRow("a file of the user's in the way")
            << "" << false << QByteArray("Kedves jegyzeteim.\r\n").repeated(150)
            << "A munkamappában már van egy Pelmaro.db nevű fájl, amely nem a program "
               "munkapéldánya:\n{path}\nA program ezt a fájlt nem írja felül és nem törli, "
               "ezért most nem indul el. Nevezze át a fájlt, vagy tegye át máshová, vagy "
               "indítsa a programot egy másik mappából.";
    QTest::newRow("not a database") << "garbage.db" << false << QByteArray()
                                    << "Adatállomány nem nyitható meg !";
    QTest::newRow("no poem table") << "notable.db" << false << QByteArray()
                                   << "Lekérdezés nem hajtható végre !";
}

void TestMainWindow::startUpFailuresShowOneMessageAndEnd()
{
    QFETCH(QString, image);
    QFETCH(bool, folderGone);
    QFETCH(QByteArray, inTheWay);
    QFETCH(QString, message);

    QTemporaryDir images;
    {
        QFile garbage(images.filePath("garbage.db"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(8192, 'x'));
    }
    store::Database(images.filePath("notable.db"), store::Database::OpenMode::ReadWriteCreate)
            .exec("CREATE TABLE other (a)");

    Reader reader(testProduct(image.isEmpty() ? builtImage() : images.filePath(image)));
    if (!inTheWay.isEmpty()) {
        QFile users(reader.workingCopy());
        QVERIFY(users.open(QIODevice::WriteOnly));
        users.write(inTheWay);
    }
    // A current folder that is gone cannot be written to, not even by root.
    QTemporaryDir doomed;
    if (folderGone) {
        QDir::setCurrent(doomed.path());
#ifdef Q_OS_WIN
        // Windows keeps a process's current folder from being removed: a folder in the way of
        // the copy stands for it.
        QVERIFY(QDir().mkdir("Pelmaro.db"));
#else
        QVERIFY(QDir().rmdir(doomed.path()));
#endif
    }
    reader.start();

    message.replace("{path}", QDir::toNativeSeparators(reader.workingCopy()));
    QCOMPARE(reader.shell.informed, QStringList{message});
    QCOMPARE(reader.shell.terminations, 1);
    QCOMPARE(reader.run.exitStatus(), EXIT_FAILURE);
    QVERIFY(reader.shell.errors.isEmpty());
    // None of the later steps ran.
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->currentIndex(), 2);
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("0"));
    // Nothing of the failed start is left in the folder, and what was there stays.
    QCOMPARE(QDir(reader.folder.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             inTheWay.isEmpty() ? QStringList() : QStringList{"Pelmaro.db"});
    if (!inTheWay.isEmpty())
        QCOMPARE(readAll(reader.workingCopy()), inTheWay);
    QDir::setCurrent(reader.folder.path());
}

void TestMainWindow::exitByMenu_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestMainWindow::exitByMenu()
{
    QFETCH(bool, yes);
    Reader reader;
    reader.start();
    reader.shell.answers = {yes};
    reader.find<QAction>("Kilps1")->trigger();

    QCOMPARE(reader.shell.questions, QStringList{ExitQuestion});
    QCOMPARE(panel(reader, 0), QString()); // the prompt is cleared either way
    QCOMPARE(reader.shell.terminations, yes ? 1 : 0);
    QCOMPARE(reader.run.exitStatus(), EXIT_SUCCESS);
    QCOMPARE(QFile::exists(reader.workingCopy()), !yes);
    QCOMPARE(reader.find<QTableView>("DBGrid1")->model()->rowCount(), yes ? 0 : 22);

    if (yes) {
        // Ending the program may close the window: that must not ask again.
        QVERIFY(reader.form->close());
        QCOMPARE(reader.shell.questions.size(), 1);
    }
}

void TestMainWindow::exitByClosingTheWindow()
{
    Reader reader;
    reader.start();

    reader.shell.answers = {false};
    QVERIFY(!reader.form->close());
    QVERIFY(reader.form->isVisible());
    QCOMPARE(panel(reader, 0), ExitPrompt); // stays until the hint next changes
    QVERIFY(QFile::exists(reader.workingCopy()));
    QCOMPARE(reader.find<QTableView>("DBGrid1")->model()->rowCount(), 22);

    reader.shell.answers = {true};
    QVERIFY(reader.form->close());
    QCOMPARE(reader.shell.questions, QStringList({ExitQuestion, ExitQuestion}));
    QCOMPARE(panel(reader, 0), QString());
    QVERIFY(!QFile::exists(reader.workingCopy()));
    QCOMPARE(reader.shell.terminations, 0); // closing the last window ends the program
}

void TestMainWindow::theDesktopsExitQuestion_data()
{
    QTest::addColumn<int>("key"); // 0: the question's window closed instead
    QTest::addColumn<QString>("answer");
    QTest::newRow("Esc: Nem") << int(Qt::Key_Escape) << "&Nem";
    QTest::newRow("N: Nem") << int(Qt::Key_N) << "&Nem";
    QTest::newRow("its window closed: Nem") << 0 << "&Nem";
    QTest::newRow("I: Igen") << int(Qt::Key_I) << "&Igen";
    QTest::newRow("Return: the focused Igen") << int(Qt::Key_Return) << "&Igen";
}

// The question as the desktop asks it, answered by its keys with the pointer resting on it: the
// prompt stays in the status bar while it is open, and "Igen" alone ends the run.
void TestMainWindow::theDesktopsExitQuestion()
{
    QFETCH(int, key);
    QFETCH(QString, answer);
    // The desktop's own questions and messages; only the end of the event loop is left out,
    // as it would end every later event loop of this test program at once.
    struct : DesktopShell
    {
        void terminate() override { ++terminations; }
        int terminations = 0;
    } desktop;
    ScratchFolder folder;
    Run run(desktop);
    TForm1 form(run, desktop, testProduct());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *prompt = form.findChild<QLabel *>("StatusPanel0");

    QString asked, promptWhileAsked, clicked;
    QStringList buttons;
    QObject context;
    whenAMessageBoxIsUp(&context, [&](QMessageBox *box) {
        asked = box->windowTitle() + '|' + box->text();
        buttons = buttonsOf(box);
        connect(box, &QDialog::finished, box, [&, box] {
            if (QAbstractButton *button = box->clickedButton())
                clicked = button->text();
        });
        // The pointer onto the box's button; the offscreen platform hands the movement to the
        // window below, which the box blocks, so the button is told itself.
        QAbstractButton *no = box->button(QMessageBox::No);
        QTest::mouseMove(no);
        QMouseEvent move(QEvent::MouseMove, no->rect().center(),
                         no->mapToGlobal(no->rect().center()), Qt::NoButton, {}, {});
        QApplication::sendEvent(no, &move);
        QCoreApplication::processEvents(); // the hint is looked at once the queue is empty
        QCoreApplication::processEvents();
        promptWhileAsked = prompt->text();
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            box->close();
    });
    // The pointer on a control with a hint, so that one without it would change the hint.
    QTest::mouseMove(form.findChild<QTableView *>("DBGrid1")->viewport(), QPoint(50, 30));
    QTRY_COMPARE(prompt->text(), QString("Dupla klikk: aktuális tétel megtekintése."));
    form.findChild<QAction *>("Kilps1")->trigger();

    QCOMPARE(asked, ExitQuestion);
    QCOMPARE(buttons, QStringList({"&Igen", "&Nem"}));
    QCOMPARE(promptWhileAsked, ExitPrompt);
    if (key) // a closed box has pressed no button: what follows tells its answer
        QCOMPARE(clicked, answer);
    QCOMPARE(QFile::exists(folder.file("Pelmaro.db")), answer == "&Nem");
    QCOMPARE(desktop.terminations, answer == "&Igen" ? 1 : 0);
}

void TestMainWindow::theDesktopsMessages_data()
{
    QTest::addColumn<bool>("error");
    QTest::newRow("a message") << false;
    QTest::newRow("the general error report") << true;
}

// What the windows tell through the desktop: over the window, titled with the application's
// title, one "OK", closed by Return.
void TestMainWindow::theDesktopsMessages()
{
    QFETCH(bool, error);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString shown;
    QWidget *over = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool gaveUp = false;
    QObject context;
    whenAMessageBoxIsUp(
            &context,
            [&](QMessageBox *box) {
                shown = box->windowTitle() + '|' + box->text() + '|' + buttonsOf(box).join(',');
                over = box->parentWidget();
                icon = box->icon();
                QTest::keyClick(box, Qt::Key_Return);
            },
            &gaveUp);
    DesktopShell desktop;
    if (error)
        desktop.reportError(&window, "Hiba.");
    else
        desktop.inform(&window, "Üzenet.");
    QVERIFY(!gaveUp); // Return closed it, not the test's own way out
    QCOMPARE(shown, error ? QString("Pelmaro|Hiba.|OK") : QString("Pelmaro|Üzenet.|OK"));
    QCOMPARE(over, &window);
    QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::Information);
}

void TestMainWindow::aWorkingCopyLeftAtExitIsReported_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Kilépés") << true;
    QTest::newRow("closing the window") << false;
}

void TestMainWindow::aWorkingCopyLeftAtExitIsReported()
{
    QFETCH(bool, byMenu);
    Reader reader(testProduct(imageForAnyone()));
#ifdef Q_OS_WIN
    reader.start();
#else
    const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther;
    const auto writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(reader.folder.path(), open | writable));
    {
        const Unprivileged nobody;
        reader.start();
    }
#endif
    QVERIFY(QFile::exists(reader.workingCopy()));
    QCOMPARE(reader.run.exitStatus(), EXIT_SUCCESS);

#ifdef Q_OS_WIN
    // Another program holds the copy open and does not share its removal.
    QFile holder(reader.workingCopy());
    QVERIFY(holder.open(QIODevice::ReadOnly));
#else
    // The folder became read-only while the program ran.
    QVERIFY(QFile::setPermissions(reader.folder.path(), open));
#endif
    reader.shell.answers = {true};
    {
        const Unprivileged nobody;
        if (byMenu)
            reader.find<QAction>("Kilps1")->trigger();
        else
            QVERIFY(reader.form->close());
        // The run is over: what comes after (the close that ending brings, the event loop's
        // end) asks nothing and tells nothing again.
        QVERIFY(reader.form->close());
        reader.run.end(Run::End::EventLoop, reader.form.get());
    }
    QCOMPARE(reader.shell.questions.size(), 1);
#ifdef Q_OS_WIN
    holder.close();
#else
    QFile::setPermissions(reader.folder.path(), open | writable);
#endif
    QVERIFY(QFile::exists(reader.workingCopy()));
    QCOMPARE(reader.shell.informed,
             QStringList{"A program munkapéldánya nem törölhető, kérem, törölje kézzel:\n"
                         + QDir::toNativeSeparators(reader.workingCopy())});
    QVERIFY(reader.run.workingCopyLeft());
    QCOMPARE(reader.run.exitStatus(), EXIT_FAILURE);
}

#ifdef Q_OS_UNIX
void TestMainWindow::limitsAreRaisedAndChecked_data()
{
    QTest::addColumn<int>("resource");
    QTest::addColumn<qint64>("soft");
    QTest::addColumn<qint64>("hard");
    QTest::addColumn<QString>("told");
    constexpr qint64 MiB = 1 << 20;
    QTest::newRow("files: a low soft limit is raised to the hard one")
            << int(RLIMIT_NOFILE) << qint64(16) << qint64(4096) << "";
    QTest::newRow("files: the fewest to run with")
            << int(RLIMIT_NOFILE) << qint64(64) << qint64(64) << "";
    QTest::newRow("files: one fewer: told, in Hungarian, both numbers")
            << int(RLIMIT_NOFILE) << qint64(63) << qint64(63)
            << "A program legfeljebb 63 fájlt nyithat meg egyszerre, de legalább 64 kellene neki, "
               "ezért nem indul el.";
    QTest::newRow("address space: a low soft limit is raised to the hard one")
            << int(RLIMIT_AS) << 100 * MiB << 4096 * MiB << "";
    QTest::newRow("address space: the least to run in")
            << int(RLIMIT_AS) << 512 * MiB << 512 * MiB << "";
    QTest::newRow("address space: a kilobyte less: told, in whole megabytes")
            << int(RLIMIT_AS) << 512 * MiB - 1024 << 512 * MiB - 1024
            << "A program legfeljebb 511 MB memóriát foglalhat le, de legalább 512 MB kellene "
               "neki, ezért nem indul el.";
}

// Raised as far as they go, then checked against the least the program runs with.
void TestMainWindow::limitsAreRaisedAndChecked()
{
    QFETCH(int, resource);
    QFETCH(qint64, soft);
    QFETCH(qint64, hard);
    QFETCH(QString, told);
#ifdef __SANITIZE_ADDRESS__
    if (resource == RLIMIT_AS)
        QSKIP("AddressSanitizer cannot run under an address-space limit");
#endif
    struct rlimit saved;
    QVERIFY(getrlimit(resource, &saved) == 0);
    if (rlim_t(hard) != saved.rlim_max && geteuid() != 0)
        QSKIP("a hard limit changed cannot be put back without root");
    // Nothing is allocated until the limit is back: this process needs more than the row gives.
    const struct rlimit limit = {rlim_t(soft), rlim_t(hard)};
    QVERIFY(setrlimit(resource, &limit) == 0);
    const qint64 raised = resource == RLIMIT_NOFILE ? ResourceLimits::raiseOpenFiles()
                                                    : ResourceLimits::raiseAddressSpace();
    struct rlimit now;
    getrlimit(resource, &now);
    setrlimit(resource, &saved);
    QCOMPARE(raised, hard);
    QCOMPARE(qint64(now.rlim_cur), hard);
    QCOMPARE(resource == RLIMIT_NOFILE ? ResourceLimits::tooFewOpenFiles(raised)
                                       : ResourceLimits::tooLittleAddressSpace(raised),
             told);
}

namespace {
char markerPath[256];
void removeMarker() noexcept
{
    ::unlink(markerPath);
}
} // namespace

namespace {
void someoneElses(int)
{
}
auto handlerOf(int signal)
{
    struct sigaction now;
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}
} // namespace

// A signal ignored by whoever started the program (nohup, a shell's background job) stays
// ignored; the others are taken, and each is left as it was found when the object goes.
void TestMainWindow::signalsAreLeftAsTheyWereFound()
{
    struct sigaction ignore = {}, theirs = {}, savedHangUp, savedUser, savedTerm;
    ignore.sa_handler = SIG_IGN;
    theirs.sa_handler = someoneElses;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGHUP, &ignore, &savedHangUp);
    sigaction(SIGUSR1, &theirs, &savedUser);
    sigaction(SIGTERM, &byDefault, &savedTerm); // Qt Test's own handler, given back below
    {
        OutsideEnd end;
        QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
        const auto taken = handlerOf(SIGUSR1);
        QVERIFY(taken != someoneElses && taken != SIG_DFL && taken != SIG_IGN);
        QVERIFY(handlerOf(SIGTERM) == taken);
    }
    QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
    QVERIFY(handlerOf(SIGUSR1) == someoneElses);
    QVERIFY(handlerOf(SIGTERM) == SIG_DFL);
    sigaction(SIGHUP, &savedHangUp, nullptr);
    sigaction(SIGUSR1, &savedUser, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
}

void TestMainWindow::aSignalEndsEvenWhenTheEventLoopDoesNotAnswer_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<bool>("fault");
    QTest::newRow("SIGTERM, after waiting") << int(SIGTERM) << false << false;
    QTest::newRow("SIGTERM twice, at once") << int(SIGTERM) << true << false;
    QTest::newRow("SIGALRM, its own alarm") << int(SIGALRM) << false << false;
    QTest::newRow("SIGUSR1") << int(SIGUSR1) << false << false;
    QTest::newRow("SIGQUIT, whose default leaves a core file") << int(SIGQUIT) << false << false;
    QTest::newRow("SIGRTMIN, a real-time signal") << int(SIGRTMIN) << false << false;
    QTest::newRow("SIGRTMAX") << int(SIGRTMAX) << false << false;
    QTest::newRow("SIGABRT, a fault") << int(SIGABRT) << false << true;
}

namespace {

// The soft limit of core files of `pid`, a child that has ended but not yet been waited for; -1
// for no limit.
qint64 coreLimitOfEnded(pid_t pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return -2;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size")) {
            const QByteArray soft = line.mid(26).simplified().split(' ').value(0);
            return soft == "unlimited" ? -1 : soft.toLongLong();
        }
    }
    return -2;
}

} // namespace

// A requested end leaves no core file in the user's folder, even where the user allows them: it
// turns them off for itself. A fault leaves them as they were, for the system's record. The
// child starts as the program would: dumpable, whatever an earlier test did to this process
// (one that changed its effective user leaves it undumpable), and with the signal neither
// ignored nor blocked, whatever this process was started with.
void TestMainWindow::aSignalEndsEvenWhenTheEventLoopDoesNotAnswer()
{
    QFETCH(int, signal);
    QFETCH(bool, twice);
    QFETCH(bool, fault);
    ScratchFolder folder; // the current folder, where a core file would be left
    const QByteArray marker = QFile::encodeName(folder.file("left"));
    QFile(folder.file("left")).open(QIODevice::WriteOnly);
    qstrncpy(markerPath, marker.constData(), sizeof markerPath);

    // Where a core would be written into the folder, a requested end starts with them allowed
    // as far as they go, so that one dumped shows. Elsewhere, and for a fault (whose core, of
    // this whole test program, is not what is looked for), one byte: too little for any core,
    // yet not off. AddressSanitizer's cores would hold its shadow memory, terabytes.
    QFile pattern("/proc/sys/kernel/core_pattern");
    bool intoTheFolder =
            pattern.open(QIODevice::ReadOnly) && !pattern.readAll().startsWith('|');
#ifdef __SANITIZE_ADDRESS__
    intoTheFolder = false;
#endif
    struct rlimit core;
    QVERIFY(getrlimit(RLIMIT_CORE, &core) == 0);
    if (geteuid() == 0)
        core.rlim_max = RLIM_INFINITY;
    const bool coreFiles = !fault && intoTheFolder && core.rlim_max != 0;
    const rlim_t startLimit = coreFiles ? core.rlim_max : std::min<rlim_t>(1, core.rlim_max);

    // The child's main thread is busy and never returns to its event loop.
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_DUMPABLE, 1);
        const struct rlimit limit = {startLimit, core.rlim_max};
        setrlimit(RLIMIT_CORE, &limit);
        // As the program finds them: Qt Test's own crash handler is not there.
        for (const int fault : {SIGABRT, SIGTRAP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS})
            std::signal(fault, SIG_DFL);
        std::signal(signal, SIG_DFL);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, signal);
        pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
        OutsideEnd::prepare(removeMarker);
        OutsideEnd signals_;
        ::kill(getpid(), signal);
        if (twice)
            ::kill(getpid(), signal);
        for (int second = 0; second < 60; ++second)
            ::sleep(1);
        _exit(0);
    }
    QVERIFY(child > 0);
    siginfo_t ended = {};
    QCOMPARE(waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT), 0);
    const qint64 endLimit = coreLimitOfEnded(child); // read before it is waited for
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QVERIFY(!QFile::exists(folder.file("left")));
    QVERIFY2(!WCOREDUMP(status), "a core was dumped");
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    if (startLimit == 0)
        QSKIP("core files cannot be allowed here: whether a requested end turns them off for "
              "itself was not seen");
    QCOMPARE(endLimit, fault ? qint64(startLimit) : 0);
}

namespace {

void removeNothing() noexcept
{
}

// As a program started by the desktop finds `signal`: taken by default, and not blocked.
void byDefault(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}

} // namespace

void TestMainWindow::anAnsweredSignalEndsTheProcessByThatSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGRTMAX") << int(SIGRTMAX);
}

// The event loop answers: the run is tidied there, and then the process ends by the very signal
// that was caught, as if it had never been, so that whoever sent it sees it in the exit status.
void TestMainWindow::anAnsweredSignalEndsTheProcessByThatSignal()
{
    QFETCH(int, signal);
    ScratchFolder folder;
    const ChildEnd end = inChild([signal] {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        byDefault(signal);
        OutsideEnd::prepare(removeMarker);
        OutsideEnd outside;
        QObject::connect(&outside, &OutsideEnd::requested, &outside, [&outside] {
            std::fputs("tidied\n", stderr);
            outside.complete();
        });
        ::kill(getpid(), signal);
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        std::fputs("went on\n", stderr);
    });
    QCOMPARE(end.standardError, QByteArray("tidied\n"));
    QCOMPARE(end.exitStatus, -1);
    QCOMPARE(end.signal, signal);
}

// Qt only warns when it cannot start a thread, and then waits for it for ever: the program ends
// at once, says why, and leaves no working copy. Made to fail for real, by a limit of no
// processes (which binds root only once it is another user).
void TestMainWindow::aThreadQtCannotStartEndsTheProgram()
{
    ScratchFolder folder;
    QVERIFY(QFile::setPermissions(folder.path(), QFile::Permissions(0x7777)));
    const ChildEnd end = inChild([] {
        Run::prepare();
        FakeShell shell;
        Run run(shell);
        if (run.start(imageForAnyone()) != Run::Failure::None)
            return;
        if (geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            if (setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0)
                return;
        }
        const struct rlimit none = {0, 0};
        setrlimit(RLIMIT_NPROC, &none);
        QThread thread;
        thread.start();
        std::fputs("went on\n", stderr);
    });
    QVERIFY2(end.standardError.contains("Nincs elég memória a program futásához (nem indítható "
                                        "új szál), ezért a program leáll.\n"),
             end.standardError.constData());
    QVERIFY2(!end.standardError.contains("went on"), end.standardError.constData());
    QCOMPARE(end.exitStatus, EXIT_FAILURE);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

#endif

void TestMainWindow::everyEndGoesThroughTheRunsOneDoor_data()
{
    QTest::addColumn<int>("how");         // Run::End
    QTest::addColumn<bool>("afterYes");   // the run ended by Yes before, and another run's copy
                                          // came since
    QTest::addColumn<int>("status");      // the exit status, -1 for none
    QTest::addColumn<int>("signal");      // the signal that ended the process, 0 for none
    QTest::addColumn<QStringList>("told"); // in messages, or on standard error without a window
    using End = Run::End;
    const QString noThread = QtEnd::threadNotStartedMessage();
    QTest::newRow("Yes to the exit question") << int(End::Answered) << false << 0 << 0
                                              << QStringList();
    QTest::newRow("a failed start") << int(End::StartFailed) << false << 1 << 0
                                    << QStringList{"Adatállomány nem nyitható meg !"};
    QTest::newRow("a start refused") << int(End::Refused) << false << 1 << 0
                                     << QStringList{"Kevés."};
    QTest::newRow("the event loop's end") << int(End::EventLoop) << false << 0 << 0
                                          << QStringList();
#ifdef Q_OS_UNIX
    // These end the process: each in a child of the test.
    QTest::newRow("a signal") << int(End::Outside) << false << -1 << int(SIGTERM)
                              << QStringList();
    QTest::newRow("the display lost") << int(End::DisplayLost) << false << 1 << 0
                                      << QStringList();
    QTest::newRow("no thread") << int(End::NoThread) << false << 1 << 0 << QStringList{noThread};
    QTest::newRow("a signal after Yes") << int(End::Outside) << true << -1 << int(SIGTERM)
                                        << QStringList();
    QTest::newRow("the display lost after Yes") << int(End::DisplayLost) << true << 0 << 0
                                                << QStringList();
    QTest::newRow("no thread after Yes") << int(End::NoThread) << true << 0 << 0
                                         << QStringList();
#else
    // Windows ends the process once the run is tidied.
    QTest::newRow("the console's end") << int(End::Outside) << false << 0 << 0 << QStringList();
#endif
}

// Every way the run ends goes through Run::end(): the working copy is removed, what there is to
// tell is told, and the exit status comes from the way. Only the first end does so: a copy of
// another run's that comes after is not removed by a later end (the event loop's, or one of
// those that end the process), which tells nothing again and keeps the first status.
void TestMainWindow::everyEndGoesThroughTheRunsOneDoor()
{
    QFETCH(int, how);
    QFETCH(bool, afterYes);
    QFETCH(int, status);
    QFETCH(int, signal);
    QFETCH(QStringList, told);
    const auto end = Run::End(how);
    ScratchFolder folder;
    QTemporaryDir images;
    const QString garbage = images.filePath("garbage.db");
    {
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    const QString image = end == Run::End::StartFailed ? garbage : builtImage();
    const QString copy = folder.file("Pelmaro.db");
    const auto anotherRunsCopy = [&] {
        QFile other(copy);
        return other.open(QIODevice::WriteOnly) && other.write("another run's") > 0;
    };
    const auto entries = [&] {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                             | QDir::Hidden);
    };

    bool endsTheProcess = end == Run::End::DisplayLost || end == Run::End::NoThread;
#ifdef Q_OS_UNIX
    endsTheProcess = endsTheProcess || end == Run::End::Outside;
#endif
    if (endsTheProcess) {
#ifdef Q_OS_UNIX
        const ChildEnd child = inChild([&] {
            // The signal handlers' shadow of the door removes nothing here: only the door can
            // have removed the copy.
            QtEnd::prepare();
            OutsideEnd::prepare(removeNothing);
            const struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            byDefault(SIGTERM);
            FakeShell shell;
            Run run(shell);
            if (run.start(image) != Run::Failure::None || !QFile::exists(copy))
                return;
            if (afterYes) {
                run.end(Run::End::Answered);
                if (!anotherRunsCopy())
                    return;
            }
            if (end == Run::End::Outside) {
                ::kill(getpid(), SIGTERM);
                QEventLoop loop;
                QTimer::singleShot(20000, &loop, &QEventLoop::quit);
                loop.exec();
            } else if (end == Run::End::DisplayLost) {
                qWarning("The X11 connection broke (error %d). Did the X11 server die?", 1);
            } else {
                qErrnoWarning(EAGAIN, "QThread::start: Thread creation error");
            }
            std::fputs("went on\n", stderr);
        });
        QStringList said = QString::fromUtf8(child.standardError).split('\n');
        said.removeAll(QString());
        QCOMPARE(said, told);
        QCOMPARE(child.exitStatus, status);
        QCOMPARE(child.signal, signal);
        QCOMPARE(entries(), afterYes ? QStringList{"Pelmaro.db"} : QStringList());
        if (afterYes)
            QCOMPARE(readAll(copy), QByteArray("another run's"));
#else
        Q_UNUSED(afterYes);
        Q_UNUSED(signal);
#endif
        return;
    }

    FakeShell shell;
    QWidget window;
    Run run(shell);
    if (end != Run::End::Refused) {
        QCOMPARE(run.start(image) == Run::Failure::None, end != Run::End::StartFailed);
        QVERIFY(QFile::exists(copy));
    }
#ifdef Q_OS_WIN
    if (end == Run::End::Outside) {
        auto console = std::async(std::launch::async,
                                  [] { return outsideEndFromConsole(CTRL_CLOSE_EVENT); });
        QTRY_VERIFY(run.ended());
        QCOMPARE(console.wait_for(std::chrono::seconds(2)), std::future_status::ready);
        QCOMPARE(run.exitStatus(), status);
    } else
#endif
    {
        QCOMPARE(run.end(end, &window, end == Run::End::Refused ? "Kevés." : QString()), status);
    }
    QCOMPARE(shell.informed, told);
    QCOMPARE(entries(), QStringList());

    QVERIFY(anotherRunsCopy());
    QCOMPARE(run.end(Run::End::EventLoop, &window), status);
    QCOMPARE(readAll(copy), QByteArray("another run's"));
    QCOMPARE(shell.informed, told);
    QCOMPARE(run.exitStatus(), status);
}

void TestMainWindow::qtsWarningOfAThreadNotStartedIsKnown_data()
{
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("notStarted");
    // As Qt 6.4 writes them (qErrnoWarning(): the words, then the system's reason in brackets).
    QTest::newRow("Linux") << "QThread::start: Thread creation error (Resource temporarily "
                              "unavailable)"
                           << true;
    QTest::newRow("Windows") << "QThread::start: Failed to create thread (Not enough memory "
                                "resources are available to process this command.)"
                             << true;
    QTest::newRow("a thread destroyed") << "QThread: Destroyed while thread is still running"
                                        << false;
    QTest::newRow("another warning") << "QSocketNotifier: Can only be used with threads "
                                        "started with QThread"
                                     << false;
}

// Qt's own words, reason and all: a warning not known would leave the program waiting for ever.
void TestMainWindow::qtsWarningOfAThreadNotStartedIsKnown()
{
    QFETCH(QString, warning);
    QFETCH(bool, notStarted);
    QCOMPARE(QtInternals::saysThreadNotStarted(warning), notStarted);
}

#ifdef Q_OS_WIN
// The console's end (Ctrl+C, the console closed) comes on a thread of Windows' own, which may
// not return before the run is tidied: Windows ends the process when it does.
void TestMainWindow::theConsoleEndIsAnsweredOnTheUserInterfaceThread()
{
    OutsideEnd end;
    Qt::HANDLE answeredOn = nullptr;
    QObject::connect(&end, &OutsideEnd::requested, &end, [&] {
        answeredOn = QThread::currentThreadId();
        end.complete();
    });
    auto console = std::async(std::launch::async, [] {
        return outsideEndFromConsole(CTRL_CLOSE_EVENT);
    });
    QTRY_VERIFY(answeredOn);
    QVERIFY(answeredOn == QThread::currentThreadId());
    // Let go as soon as the run is tidied, well before Windows' own four seconds.
    QCOMPARE(console.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    QCOMPARE(console.get(), FALSE);
}

// Once the event loop is over, an end handed to it would never be answered: that thread waits
// for the run's own tidy end instead, which comes when the object goes.
void TestMainWindow::theConsoleEndAfterTheEventLoopWaitsForTheTidyEnd()
{
    auto end = std::make_unique<OutsideEnd>();
    bool answered = false;
    QObject::connect(end.get(), &OutsideEnd::requested, end.get(), [&] { answered = true; });
    auto console = std::async(std::launch::async, [] {
        return outsideEndFromConsole(CTRL_C_EVENT);
    });
    QCOMPARE(console.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    end.reset();
    QCOMPARE(console.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    QCoreApplication::processEvents(); // what was handed to the object went with it
    QVERIFY(!answered);
}
#endif

void TestMainWindow::listFollowsKeysAndHeadingDoesNotSort()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(shownHeader(grid->model(), 2, Qt::Vertical), QString("▶"));
    QCOMPARE(shownHeader(grid->model(), 0, Qt::Vertical), QString());
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 21);
    QCOMPARE(shownHeader(grid->model(), 21, Qt::Vertical), QString("▶"));
    // The indicator leaves the row it was on: both rows are redrawn.
    QSignalSpy redrawn(grid->model(), &QAbstractItemModel::headerDataChanged);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(redrawn.size(), 2);
    QCOMPARE(redrawn[0], QVariantList({QVariant::fromValue(Qt::Vertical), 21, 21}));
    QCOMPARE(redrawn[1], QVariantList({QVariant::fromValue(Qt::Vertical), 20, 20}));
    QTest::keyClick(grid, Qt::Key_Down);

    QHeaderView *heading = grid->horizontalHeader();
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                      QPoint(heading->sectionViewportPosition(0) + 20, heading->height() / 2));
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QString("Kapu a kertben"));
    QCOMPARE(grid->model()->index(21, 0).data().toString(), QString("Esti számvetés"));
    QCOMPARE(grid->currentIndex().row(), 21); // nor does it move the current row
    QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);
}

void TestMainWindow::listHeadersAreATablesOwn_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // where Qt's own table reads it, in the display role
    QTest::addColumn<bool>("shape");   // the row indicator's shape drawn beside that text
    QTest::newRow("the heading") << Qt::Horizontal << 0 << "Cím" << "Cím" << false;
    // Drawn, not written: as large as an empty text and the shape beside it.
    QTest::newRow("the row indicator")
            << Qt::Vertical << 1 << TitleGridModel::Indicator << QStringLiteral("") << true;
}

// The list's headers draw what a screen reader does not read; otherwise they are a table's own:
// set up as a table sets up its headers, and as large as a table's header with that text where
// the table reads it.
void TestMainWindow::listHeadersAreATablesOwn()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, section);
    QFETCH(QString, text);
    QFETCH(QString, read);
    QFETCH(bool, shape);
    TitleGrid grid;
    QTableView table;
    const auto header = [orientation](QTableView *view) {
        return orientation == Qt::Horizontal ? view->horizontalHeader() : view->verticalHeader();
    };
    QHeaderView *ours = header(&grid);
    QHeaderView *qts = header(&table);
    QCOMPARE(ours->sectionsClickable(), qts->sectionsClickable());
    QCOMPARE(ours->sectionsMovable(), qts->sectionsMovable());
    const QMetaObject &properties = QHeaderView::staticMetaObject;
    for (int i = properties.propertyOffset(); i < properties.propertyCount(); ++i) {
        const QMetaProperty property = properties.property(i);
        QVERIFY2(property.read(ours) == property.read(qts), property.name());
    }

    HeaderModel shown(orientation, section, text, TitleGridModel::HeaderShownRole);
    HeaderModel readModel(orientation, section, read, Qt::DisplayRole);
    grid.showTitles(&shown);
    table.setModel(&readModel);
    QFont measuring = ours->font(); // Qt measures a header's text in bold
    measuring.setBold(true);
    const QSize beside(shape ? RowIndicator::width(measuring) : 0, 0);
    QCOMPARE(ours->sizeHint(), qts->sizeHint() + beside);
}

void TestMainWindow::homeAndEndGoToTheFirstAndLastTitle_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 21;
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 0;
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 21;
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0;
    QTest::newRow("keypad End") << int(Qt::Key_End) << int(Qt::KeypadModifier) << 21;
}

void TestMainWindow::homeAndEndGoToTheFirstAndLastTitle()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(7, 0));
    QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(grid->currentIndex().row(), row);
    QCOMPARE(shownHeader(grid->model(), row, Qt::Vertical), QString("▶"));
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("22")); // a move, not a search
}

// A press in the grey strip beside a title makes that row current, as a press on the title
// does; the heading and the empty area below the rows take no row.
void TestMainWindow::pressOnTheIndicatorTakesTheRow()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    QHeaderView *indicator = grid->verticalHeader();
    const auto rowCentre = [grid, indicator](int row) {
        return QPoint(indicator->width() / 2,
                      grid->visualRect(grid->model()->index(row, 0)).center().y());
    };
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, rowCentre(4));
    QCOMPARE(grid->currentIndex().row(), 4);
    QCOMPARE(shownHeader(indicator->model(), 4, Qt::Vertical), QString("▶"));
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QCOMPARE(grid->currentIndex().row(), 1);
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                      QPoint(indicator->width() / 2, indicator->viewport()->height() - 3));
    QCOMPARE(grid->currentIndex().row(), 1);
}

void TestMainWindow::pageCommands()
{
    Reader reader;
    reader.start();
    auto *pages = reader.find<QTabWidget>("PageControl1");
    // A page chosen from the menu gives the keyboard to its first control.
    const QList<std::tuple<QString, int, QString>> commands = {
        {"Keress1", 1, "Edit1"}, {"Bemutatkozs1", 2, "Label5"}, {"Lexikon1", 0, "DBGrid1"}};
    for (const auto &[name, page, first] : commands) {
        reader.find<QAction>(name)->trigger();
        QCOMPARE(pages->currentIndex(), page);
        QCOMPARE(reader.form->focusWidget()->objectName(), first);
    }
    QCOMPARE(pages->tabText(0), QString("Lexikon"));
    QCOMPARE(pages->tabText(1), QString("Keresés"));
    QCOMPARE(pages->tabText(2), QString("Bemutatkozás"));
}

void TestMainWindow::hintsReachTheStatusBar()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");

    QTest::mouseMove(grid->viewport(), QPoint(50, 30));
    QTRY_COMPARE(panel(reader, 0), QString("Dupla klikk: aktuális tétel megtekintése."));

    // A prompt a command writes stays while the hint under the pointer stays the same.
    reader.shell.answers = {false};
    reader.form->close();
    QCOMPARE(panel(reader, 0), ExitPrompt);
    QTest::mouseMove(grid->viewport(), QPoint(60, 40));
    QCoreApplication::processEvents(); // the hint is looked at once the queue is empty
    QCOMPARE(panel(reader, 0), ExitPrompt);

    reader.find<QAction>("Keress1")->trigger();
    QTest::mouseMove(reader.find<QPushButton>("BitBtn2"));
    QTRY_COMPARE(panel(reader, 0), QString("Keresés indítása !"));
    // No widget up from the text box has a hint: the bar empties.
    QTest::mouseMove(reader.find<QLineEdit>("Edit1"));
    QTRY_COMPARE(panel(reader, 0), QString());

    // Highlighting menu items.
    auto *menu = reader.find<QMenu>("Lehetsgek1");
    const QList<QPair<QString, QString>> items = {
        {"Lexikon1", "Adatok megtekintése !"}, {"Keress1", "Adatok keresése !"},
        {"Bemutatkozs1", "Névjegy !"}, {"Kilps1", "Program hasznáéatának befejezése !"}};
    menu->popup(reader.form->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (const auto &[name, hint] : items) {
        menu->setActiveAction(reader.find<QAction>(name));
        QTRY_COMPARE(panel(reader, 0), hint);
    }
    menu->hide();
    QCOMPARE(menu->menuAction()->statusTip(), QString("Kérem válasszon !"));

    // "Kilépés" chosen from the menu with the pointer on one link of the about page, and
    // answered No after the pointer went on to the next link: the hint stays empty while the
    // pointer rests on the control it is on now, and comes back once it moves to another.
    reader.find<QAction>("Bemutatkozs1")->trigger();
    auto *mail = reader.find<QLabel>("Label5");
    auto *web = reader.find<QLabel>("Label6");
    QTest::mouseMove(mail);
    QTRY_COMPARE(panel(reader, 0), QString("E-mail küldése a készítőnek !"));
    menu->popup(reader.form->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(reader.find<QAction>("Kilps1"));
    QTRY_COMPARE(panel(reader, 0), QString("Program hasznáéatának befejezése !"));
    menu->hide();
    reader.shell.answers = {false};
    // While the question is open the window sees no pointer: it only moves.
    reader.shell.whileAsking = [web] { QCursor::setPos(web->mapToGlobal(QPoint(20, 10))); };
    reader.find<QAction>("Kilps1")->trigger();
    reader.shell.whileAsking = nullptr;
    QTest::mouseMove(web, QPoint(30, 12));
    QCoreApplication::processEvents();
    QCOMPARE(panel(reader, 0), QString());
    QTest::mouseMove(mail);
    QTRY_COMPARE(panel(reader, 0), QString("E-mail küldése a készítőnek !"));
}

void TestMainWindow::onlyLinkLabelsShowTooltips()
{
    Reader reader;
    QStringList withTooltips;
    for (const QWidget *widget : reader.form->findChildren<QWidget *>()) {
        if (!widget->toolTip().isEmpty() && !reader.detail->isAncestorOf(widget))
            withTooltips << widget->objectName();
    }
    withTooltips.sort();
    QCOMPARE(withTooltips, QStringList({"Label5", "Label6", "Label7", "Label8", "Label9"}));
}

void TestMainWindow::clockShowsLocalDateAndTime_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Hungarian") << QLocale(QLocale::Hungarian, QLocale::Hungary)
                               << "2026. 12. 15. 9:08:07";
    QTest::newRow("no locale chosen: Hungarian") << QLocale::c() << "2026. 12. 15. 9:08:07";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "15.12.26 09:08:07";
}

void TestMainWindow::clockShowsLocalDateAndTime()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QLocale::setDefault(locale);
    Reader reader;
    auto *timer = reader.find<QTimer>("Timer1");
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(timer->isActive());
    QCOMPARE(panel(reader, 1), QString()); // empty until the first tick
    reader.start();
    const auto tick = [timer] {
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
    };
    tick();
    QCOMPARE(panel(reader, 1), expected);
    reader.shell.clock = reader.shell.clock.addSecs(1);
    tick();
    QVERIFY(panel(reader, 1) != expected);
    QLocale::setDefault(QLocale::system());
}

void TestMainWindow::clientAreaAndStatusPanels()
{
    Reader reader;
    reader.start();
    const int menuBar = reader.form->menuBar()->height();
    QCOMPARE(reader.form->size(), QSize(702, menuBar + 549));
    QCOMPARE(reader.find<QStatusBar>("StatusBar1")->geometry(), QRect(0, menuBar + 530, 702, 19));
    QCOMPARE(reader.find<QLabel>("StatusPanel0")->geometry(), QRect(0, 0, 500, 19));
    QCOMPARE(reader.find<QLabel>("StatusPanel1")->geometry(), QRect(500, 0, 200, 19));
    QCOMPARE(reader.find<QTabWidget>("PageControl1")->geometry(), QRect(8, 8, 681, 514));
}

// Without the focus only the row indicator marks the current row: the row is painted like any
// other. With the focus, the current cell shows the selection colour.
void TestMainWindow::listShowsNoSelectionColourWithoutFocus()
{
    Reader reader;
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    reader.find<QLineEdit>("Edit1")->setFocus();
    QVERIFY(!grid->hasFocus());
    // Past the end of the title, on the cell's background.
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    const QPoint background(cell.right() - 10, cell.center().y());
    const auto colourAt = [grid, background] {
        return grid->viewport()->grab().toImage().pixelColor(background);
    };
    QCOMPARE(colourAt(), grid->palette().color(QPalette::Inactive, QPalette::Base));

    QApplication::setActiveWindow(reader.form.get());
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    QVERIFY(colourAt() != grid->palette().color(QPalette::Active, QPalette::Base));
}

void TestMainWindow::keysSwitchPagesFromAnywhere_data()
{
    QTest::addColumn<QString>("from"); // the control that has the keyboard
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focused");

    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Tab in the list") << "DBGrid1" << int(Qt::Key_Tab) << ctrl << 1 << "Edit1";
    QTest::newRow("Ctrl+Shift+Tab in the list")
            << "DBGrid1" << int(Qt::Key_Backtab) << int(ctrl | Qt::ShiftModifier) << 2 << "Label5";
    QTest::newRow("Ctrl+Page Down in the list")
            << "DBGrid1" << int(Qt::Key_PageDown) << ctrl << 1 << "Edit1";
    QTest::newRow("Ctrl+Page Up in the list")
            << "DBGrid1" << int(Qt::Key_PageUp) << ctrl << 2 << "Label5";
    QTest::newRow("Ctrl+Tab in the phrase box")
            << "Edit1" << int(Qt::Key_Tab) << ctrl << 2 << "Label5";
    QTest::newRow("Ctrl+Tab on the last page: the first")
            << "Label9" << int(Qt::Key_Tab) << ctrl << 0 << "DBGrid1";
}

void TestMainWindow::keysSwitchPagesFromAnywhere()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    QFETCH(QString, focused);

    Reader reader;
    reader.start();
    QApplication::setActiveWindow(reader.form.get()); // the window's keys are the active one's
    auto *pages = reader.find<QTabWidget>("PageControl1");
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    auto *control = reader.find<QWidget>(from);
    pages->setCurrentWidget(control->parentWidget());
    control->setFocus();

    QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pages->currentIndex(), page);
    QCOMPARE(reader.form->focusWidget()->objectName(), focused);
    QCOMPARE(grid->currentIndex().row(), 0); // the list's current row did not move

    // F10 opens the menu, from wherever the keyboard is.
    QTest::keyClick(reader.form->focusWidget(), Qt::Key_F10);
    auto *menu = reader.find<QMenu>("Lehetsgek1");
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

// What a screen reader says of the controls: a Hungarian name, the hint as the description
// (except where the hint speaks only of the mouse, says something else than the control does,
// or only repeats the name), and the captions as the labels of the controls they stand before.
void TestMainWindow::controlsAreNamedAndDescribed()
{
    Reader reader;
    const QHash<QString, QString> ownDescriptions = {
        {"DBGrid1", "Enter vagy dupla kattintás: az aktuális vers megnyitása."},
        {"BitBtn2", "A keresés törlése: újra az összes vers látható."},
        {"DBNavigator1First", ""}, {"DBNavigator1Prior", ""},
        {"DBNavigator1Next", ""}, {"DBNavigator1Last", ""}};
    // The detail window is the main window's child: both windows' controls.
    for (const QWidget *widget : reader.form->findChildren<QWidget *>()) {
        if (!widget->statusTip().isEmpty()) {
            QCOMPARE(widget->accessibleDescription(),
                     ownDescriptions.value(widget->objectName(), widget->statusTip()));
        }
    }
    // The hints on screen stay as they are.
    QCOMPARE(reader.find<QTableView>("DBGrid1")->statusTip(),
             QString("Dupla klikk: aktuális tétel megtekintése."));
    QCOMPARE(reader.find<QPushButton>("BitBtn2")->statusTip(), QString("Keresés indítása !"));
    QCOMPARE(reader.find<QTableView>("DBGrid1")->accessibleName(), QString("Versek címei"));
    QCOMPARE(reader.find<QLabel>("Label10")->buddy(), reader.find<QWidget>("Edit1"));
    QCOMPARE(reader.find<QLabel>("Label11")->buddy(), reader.find<QWidget>("Label12"));
    QCOMPARE(reader.inDetail<QWidget>("Memo1")->accessibleName(), QString("Vers szövege"));
    for (const char *link : {"Label5", "Label6", "Label7", "Label8", "Label9"})
        QCOMPARE(reader.find<QWidget>(link)->focusPolicy(), Qt::TabFocus);
}

// A working copy damaged under the running program: each action that reads it reports the
// failure once, however many cells fail, and Reset and exit still work.
void TestMainWindow::failedReadsAreReportedOncePerAction()
{
    QTemporaryDir images;
    Reader reader(testProduct(pagedCollection(images.filePath("big.db"))));
    reader.start();
    QTableView *grid = reader.find<QTableView>("DBGrid1");
    QCOMPARE(grid->model()->rowCount(), 1200);
    QVERIFY(QFile::resize(reader.workingCopy(), 4096)); // all but the first page gone

    // Rows the cache no longer holds: every title on screen and the poem's text fail.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(300, 0));
    grid->viewport()->grab();
    // A message box opened inside the paint would run an event loop there: the report waits.
    QVERIFY(reader.shell.errors.isEmpty());
    QTRY_COMPARE(reader.shell.errors.size(), 1);
    QCOMPARE(grid->model()->index(300, 0).data().toString(), QString());
    QCOMPARE(reader.inDetail<QLabel>("Label1")->text(), QString());
    grid->viewport()->grab(); // painting again is no new action
    QCoreApplication::processEvents();
    QCOMPARE(reader.shell.errors.size(), 1);

    QTest::keyClick(grid, Qt::Key_Down);
    grid->viewport()->grab();
    QCOMPARE(reader.shell.errors.size(), 1);
    QTRY_COMPARE(reader.shell.errors.size(), 2);

    reader.find<QPushButton>("BitBtn1")->click(); // the search cannot run: reported at once
    QCOMPARE(reader.shell.errors.size(), 3);
    QCOMPARE(reader.find<QLabel>("Label12")->text(), QString("0"));
    QCOMPARE(grid->model()->rowCount(), 0);

    reader.shell.answers = {true};
    QVERIFY(reader.form->close());
    QVERIFY(!QFile::exists(reader.workingCopy()));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
