/*
 * Shared helpers for the program's tests: a shell that records instead of showing, a process
 * environment that is restored afterwards, child processes, and expected search results. Reader
 * ties the first two together, building the main form over a FakeShell while the current folder is
 * a scratch one. Expected results come from a table that is parsed once, on first use, and poem
 * titles are read from the poem files. Test data that is missing or malformed ends the whole test
 * program through qFatal, so that a broken set-up can't pass for a result.
 */
#include "TestSupport.h"

#include "Accessibility.h"
#include "ImageWriter.h"
#include "TitleGridModel.h"
#include "store/Sqlite.h"
#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <QtCore/qt_windows.h>
#endif

#include <QDeadlineTimer>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QTimer>

#include <utility>

void FakeShell::inform(QWidget *, const QString &text)
{
    informed << text;
}

// The question is recorded first, then whileAsking runs, and only then is the queue looked at. The
// callback can therefore inspect the question or push the answer to it. A question asked from
// inside the callback takes its answer from the queue before this one does.
bool FakeShell::ask(QWidget *, const QString &caption, const QString &text)
{
    questions << caption + QLatin1Char('|') + text;
    if (whileAsking)
        whileAsking();
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

// Both lists grow together, so an index means the same report in each. An entry in errorParents
// turns null when its window is destroyed, but keeps its place.
void FakeShell::reportError(QWidget *parent, const QString &text)
{
    errors << text;
    errorParents << parent;
}

void FakeShell::open(const QUrl &address)
{
    opened << address;
}

void FakeShell::terminate()
{
    ++terminations;
}

QString shownHeader(const QAbstractItemModel *model, int section, Qt::Orientation orientation)
{
    return model->headerData(section, orientation, TitleGridModel::HeaderShownRole).toString();
}

QString pagedCollection(const QString &path)
{
    store::Database db(path, store::Database::OpenMode::ReadWriteCreate);
    db.exec(CreateTableSql);
    // Each row holds 3900 characters, so two don't fit on one page of SQLite's default 4096 bytes.
    // The 1200 rows make about 4.7 MB of text.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
            "INSERT INTO tbl_Data (CIM, VERS) SELECT 'Vers ' || i, printf('%.3900c', 'a') FROM n");
    return path;
}

ScratchFolder::ScratchFolder() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

ScratchFolder::~ScratchFolder()
{
    // This runs before the members are destroyed, so the process has left the folder by the time
    // QTemporaryDir removes it. Windows refuses to remove a current folder.
    QDir::setCurrent(m_previous);
}

Unprivileged::Unprivileged()
{
#ifdef Q_OS_UNIX
    constexpr uid_t Nobody = 65534;
    // Read before the switch, because changing the effective user alters the flag.
    m_dumpable = prctl(PR_GET_DUMPABLE);
    m_switched = geteuid() == 0 && seteuid(Nobody) == 0;
#endif
}

Unprivileged::~Unprivileged()
{
#ifdef Q_OS_UNIX
    if (!m_switched)
        return;
    // Only the effective user was changed, so the real one is still root and may switch back. The
    // flag has to be restored after this call, which would clear it again.
    if (seteuid(0) != 0)
        qFatal("cannot become root again");
    if (m_dumpable >= 0 && prctl(PR_SET_DUMPABLE, m_dumpable) != 0)
        qFatal("cannot make the process dumpable again");
#endif
}

#ifdef Q_OS_UNIX
ChildEnd inChild(const std::function<void()> &body)
{
    int ends[2];
    if (::pipe(ends) != 0)
        qFatal("no pipe for a child");
    const pid_t child = fork();
    if (child < 0)
        qFatal("no child");
    if (child == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        body();
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(0);
    }
    ::close(ends[1]);
    // The parent's write end is closed by now, so reading meets the end of the pipe once the
    // child's side is closed. Reading before waitpid also keeps a child that writes a lot from
    // blocking on a full pipe.
    ChildEnd end;
    QDeadlineTimer bound(60000);
    for (;;) {
        pollfd what = {ends[0], POLLIN, 0};
        // The wait is computed anew each time round, so interruptions and earlier output don't
        // restart the minute.
        const int ready = ::poll(&what, 1, int(bound.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ::kill(child, SIGKILL);
            end.standardError += "\n(killed: still running after a minute)";
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        end.standardError.append(buffer, got);
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Only one of the two fields is set. A child ended by SIGKILL gives signal 9 and leaves
    // exitStatus at -1.
    if (WIFEXITED(status))
        end.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        end.signal = WTERMSIG(status);
    return end;
}
#endif

bool runningUnderWine()
{
#ifdef Q_OS_WIN
    // Wine's own entry point, which Windows' ntdll does not have.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

QString builtImage()
{
    return QStringLiteral(PELMARO_IMAGE_FILE);
}

QString imageForAnyone()
{
    // The first call does the copying, so it must come while the process can still read the built
    // image. The folder ends with mode 0755: others may enter and read, and the owner can still
    // delete the contents when the static is destroyed at exit.
    static QTemporaryDir folder; // made open to its owner alone
    static const QString image = [] {
        const QString path = folder.filePath(QStringLiteral("image.db"));
        const auto readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const auto enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        if (!folder.isValid() || !QFile::copy(builtImage(), path)
            || !QFile::setPermissions(path, readable)
            || !QFile::setPermissions(folder.path(), readable | enterable | QFile::WriteOwner))
            qFatal("cannot copy %s where anyone may read it", qPrintable(builtImage()));
        return path;
    }();
    return image;
}

// A file that can't be opened gives the same empty array as an empty file; callers here treat both
// as failure.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Product testProduct(const QString &image)
{
    Product product;
    product.dataImage = image;
    product.makerName = "Kiss Anna";
    product.postalAddress = "9999 Próbafalva, Teszt utca 2.";
    product.telephone = "+36 99 999 9999";
    product.email = "kiss.anna@pelda.example";
    product.webAddresses[0] = "http://egy.example/";
    product.webAddresses[1] = "http://ketto.example/";
    product.webAddresses[2] = "https://harom.example/";
    product.googlePlayDeveloperId = "Kiss Anna Ágnes";
    product.advert = "Programot írok bárkinek.";
    return product;
}

// Members are built in the order of their declaration, so the scratch folder is already current
// when run and form are made, and is removed only after both are gone. The form owns the detail
// window; `detail` merely points to it.
Reader::Reader(const Product &product)
    : run(shell),
      form(std::make_unique<TForm1>(run, shell, product)),
      detail(form->findChild<TForm2 *>())
{
    shell.clock = QDateTime(QDate(2026, 12, 15), QTime(9, 8, 7));
}

void Reader::start()
{
    form->show();
    // A failed QVERIFY returns from start() only, so the calling test carries on unless it checks
    // for the failure itself.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

Announcements::Announcements(QWidget *window) : QObject(window)
{
    auto *announcer = window->findChild<Announcer *>();
    if (!announcer)
        qFatal("%s has no announcer", qPrintable(window->objectName()));
    announcer->installEventFilter(this);
}

QStringList Announcements::take()
{
    return std::exchange(m_heard, {});
}

// The filter is installed on the announcer alone, which makes the cast valid. The event is passed
// on, so the announcer still gets it.
bool Announcements::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        m_heard << static_cast<Announcer *>(watched)->text();
    return QObject::eventFilter(watched, event);
}

// Call this before exec(), which blocks: the timer then fires inside the dialog's own event loop.
void whenModal(QWidget *window, std::function<void()> act)
{
    auto *poll = new QTimer(window); // goes with the window if it never became modal
    QObject::connect(poll, &QTimer::timeout, poll, [poll, window, act] {
        if (QApplication::activeModalWidget() != window)
            return;
        // Stopped before `act`, which may run an event loop of its own and would otherwise be
        // started again by the next tick.
        poll->stop();
        poll->deleteLater();
        act();
        window->close();
    });
    poll->start(10);
}

namespace {

[[noreturn]] void badHitsTable(int line, const QString &problem)
{
    qFatal("%s:%d: %s", PELMARO_HITS_TABLE, line, qPrintable(problem));
}

// A phrase of the table with its escapes resolved (the table's header lists them).
QString unescapedPhrase(const QString &field, int line)
{
    QString phrase;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != QLatin1Char('\\')) {
            phrase += field[i];
            continue;
        }
        // A backslash at the end of the field gives a null character here, which ends up as an
        // unknown escape.
        const QChar escape = ++i < field.size() ? field[i] : QChar();
        if (escape == QLatin1Char('t')) {
            phrase += QLatin1Char('\t');
        } else if (escape == QLatin1Char('0')) {
            phrase += QChar(0);
        } else if (escape == QLatin1Char('s')) {
            phrase += QLatin1Char(' ');
        } else if (escape == QLatin1Char('\\')) {
            phrase += QLatin1Char('\\');
        } else if (escape == QLatin1Char('{')) {
            // For \{3:ab} the count is 3 and the text ab, giving ababab; `i` then rests on the
            // closing brace. The text is repeated as it stands, so it can hold neither a closing
            // brace nor escapes.
            const qsizetype colon = field.indexOf(QLatin1Char(':'), i);
            const qsizetype end = field.indexOf(QLatin1Char('}'), colon);
            bool ok = false;
            const int times = field.mid(i + 1, colon - i - 1).toInt(&ok);
            if (colon < 0 || end < 0 || !ok)
                badHitsTable(line, "a repetition is written \\{N:text}");
            phrase += field.mid(colon + 1, end - colon - 1).repeated(times);
            i = end;
        } else {
            badHitsTable(line, QStringLiteral("unknown escape \\%1").arg(escape));
        }
    }
    return phrase;
}

// "3 5-7" gives 3, 5, 6, 7, and a lone "-" gives no poems. A single number is its own first and
// last. A doubled space makes an empty item, which is rejected.
QList<int> poemNumbers(const QString &field, int line)
{
    QList<int> poems;
    if (field == QLatin1String("-"))
        return poems;
    for (const QString &item : field.split(QLatin1Char(' '))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = false;
        const int first = ends.first().toInt(&firstOk);
        const int last = ends.last().toInt(&lastOk);
        if (ends.size() > 2 || !firstOk || !lastOk || first < 1 || last < first)
            badHitsTable(line, QStringLiteral("not a poem number or run: \"%1\"").arg(item));
        for (int number = first; number <= last; ++number)
            poems << number;
    }
    return poems;
}

QHash<QString, ShippedSearch> readShippedSearches()
{
    QHash<QString, ShippedSearch> searches;
    const QStringList lines = QString::fromUtf8(readAll(PELMARO_HITS_TABLE)).split('\n');
    // An unreadable file splits into a single empty line, so it is caught here.
    if (lines.size() < 2)
        badHitsTable(0, "cannot read the table");
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty() || lines[i].startsWith(QLatin1Char('#')))
            continue;
        // Splitting comes before unescaping, so a tab written as \t inside a phrase doesn't start
        // a new field.
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        if (fields.size() != 3)
            badHitsTable(i + 1, "expected a tag, a phrase and poems, between tabs");
        // Without this check, insert() would silently replace the earlier row.
        if (searches.contains(fields[0]))
            badHitsTable(i + 1, "the tag stands twice: " + fields[0]);
        searches.insert(fields[0], {unescapedPhrase(fields[1], i + 1),
                                    poemNumbers(fields[2], i + 1)});
    }
    return searches;
}

} // namespace

ShippedSearch shippedSearch(const QString &tag)
{
    static const QHash<QString, ShippedSearch> searches = readShippedSearches();
    const auto found = searches.constFind(tag);
    if (found == searches.cend())
        qFatal("%s: no search tagged \"%s\"", PELMARO_HITS_TABLE, qPrintable(tag));
    return *found;
}

QString shippedTitle(int number)
{
    // The number is padded to two digits: 7 names 07.txt, 12 names 12.txt.
    const QString file = QStringLiteral(PELMARO_SOURCE_DIR "/resources/poems/%1.txt")
                                 .arg(number, 2, 10, QLatin1Char('0'));
    const QByteArray text = readAll(file);
    if (text.isEmpty())
        qFatal("cannot read %s", qPrintable(file));
    return QString::fromUtf8(text.left(text.indexOf('\n')));
}

QStringList ShippedSearch::titles() const
{
    QStringList found;
    for (const int number : poems)
        found << shippedTitle(number);
    return found;
}

// Qt Test needs the columns before the first row, and each row's values in the same order and of
// the same types.
void addShippedSearchRows(const QStringList &tags)
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("titles");
    for (const QString &tag : tags) {
        const ShippedSearch search = shippedSearch(tag);
        QTest::newRow(qPrintable(tag)) << search.phrase << search.titles();
    }
}
