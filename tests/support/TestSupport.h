#pragma once

#include "Product.h"
#include "Run.h"
#include "Shell.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>

// A shell that shows nothing: it records every message, question, error report, address and
// request to end, and answers questions from a queue (No when the queue is empty).
class FakeShell : public Shell
{
public:
    void inform(QWidget *parent, const QString &text) override;
    bool ask(QWidget *parent, const QString &caption, const QString &text) override;
    void reportError(QWidget *parent, const QString &text) override;
    void open(const QUrl &address) override;
    void terminate() override;
    QDateTime now() const override { return clock; }

    std::deque<bool> answers;
    // Runs while a question is open, before it is answered: what the user does meanwhile.
    std::function<void()> whileAsking;
    QStringList informed;
    QStringList questions; // "caption|text"
    QStringList errors;
    QList<QPointer<QWidget>> errorParents; // the window each error was reported over
    QList<QUrl> opened;
    int terminations = 0;
    QDateTime clock;
};

// A fresh empty folder made the process's current folder for the life of the object.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Folder permissions stop nobody running as root: for the life of the object a root process
// acts as user nobody, so that a folder made read-only by its mode is read-only to it too.
// Files it must reach need permissions for their group (root's, still) and others: the build
// tree may not be one of them (imageForAnyone()). Nothing changes for other users.
//
// The process is left as it was found: the kernel makes a process that changes its effective
// user undumpable, and keeps it so after the change back, so that no child forked later could
// write a core file; the object gives the flag back.
class Unprivileged
{
public:
    Unprivileged();
    ~Unprivileged();
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

private:
    bool m_switched = false;
    int m_dumpable = -1;
};

#ifdef Q_OS_UNIX
// How a child process ended, and what it wrote on standard error.
struct ChildEnd
{
    int exitStatus = -1; // when it exited
    int signal = 0;      // when a signal ended it
    QByteArray standardError;
};
// Forks a child that runs `body` and then ends with status 0, with nothing of this process's own
// end (no static destructors, no Qt Test output); waits for it, a minute at most (then it is
// killed), and tells how it ended.
ChildEnd inChild(const std::function<void()> &body);
#endif

// Whether this Windows program runs under Wine, which does not do all that Windows does.
bool runningUnderWine();

// The collection image the build embeds in the program.
QString builtImage();
// The same image, copied once into a scratch folder that any user may read: for what runs as
// Unprivileged, which may not reach the build tree (a clone in a folder of mode 0700).
QString imageForAnyone();
QByteArray readAll(const QString &path);

// A collection of 1200 poems at `path`, each on a page of its own: more pages than the
// connection keeps in its cache, so that reads fail once the file is cut short under it.
QString pagedCollection(const QString &path);

// What the title list's header shows at `section`: "Cím" above, "▶" beside the current row.
QString shownHeader(const QAbstractItemModel *model, int section, Qt::Orientation orientation);

// Maker settings unlike the build's defaults, over the given collection image.
Product testProduct(const QString &image = builtImage());

// The reader as the program entry builds it, in a scratch folder, answering through a FakeShell.
// start() shows the main window, which runs the start-up steps.
class Reader
{
public:
    explicit Reader(const Product &product = testProduct());
    void start();

    // The two windows reuse names (Label1, BitBtn1): find() looks in the main window only,
    // inDetail() in the detail window.
    template <typename T>
    T *find(const QString &name) const
    {
        if constexpr (std::is_base_of_v<QWidget, T>) {
            for (T *found : form->findChildren<T *>(name)) {
                if (!detail->isAncestorOf(found))
                    return found;
            }
            return nullptr;
        } else {
            return form->findChild<T *>(name);
        }
    }
    template <typename T>
    T *inDetail(const QString &name) const
    {
        return detail->findChild<T *>(name);
    }
    QString workingCopy() const { return folder.file("Pelmaro.db"); }

    FakeShell shell;
    ScratchFolder folder;
    Run run;
    std::unique_ptr<TForm1> form;
    TForm2 *detail;
};

// Every announcement the Announcer of `window` makes from now on, in order: each time it is
// shown, a screen reader hears its text once more, so two for one change are heard twice.
class Announcements : public QObject
{
public:
    explicit Announcements(QWidget *window);
    // What was announced since the last call, or since the object was made.
    QStringList take();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_heard;
};

// Runs `act` once `window` is the active modal window (it has been shown with exec()), then
// closes the window, also when a check in `act` failed.
void whenModal(QWidget *window, std::function<void()> act);

// A search of the shipped collection and the poems it finds, as tests/data/hits.tsv lists it.
struct ShippedSearch
{
    QString phrase;
    QList<int> poems; // the numbers of the poems found, in collection order, counting from 1

    QStringList titles() const; // theirs, in that order
};
// The row tagged `tag`; a tag the table does not hold ends the test program.
ShippedSearch shippedSearch(const QString &tag);
// The title of the shipped poem `number`: the first line of its file.
QString shippedTitle(int number);
// For a _data function: the columns "phrase" (QString) and "titles" (QStringList, the titles
// of the poems found, in collection order), and a row named by each tag.
void addShippedSearchRows(const QStringList &tags);
