// Times the poem store and the title list's model over collection images, the way the main
// window drives them: write the working copy, connect, open the list, search, move, read the
// titles of one screen.
//
//   pelmaro-bench [benchmark options] --rare=WORD --common=WORD IMAGE...
//
// Each benchmark is named after what it does and the number of poems in the image, for example
// "Search/common/100000". A search reports the rows it found as the counter "rows".

#include "ErrorBoundary.h"
#include "Shell.h"
#include "TitleGridModel.h"
#include "store/Connection.h"
#include "store/DataSource.h"
#include "store/Query.h"
#include "store/WorkingCopy.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The rows a grid of the main window's size shows at once.
constexpr int ScreenRows = 30;

// A read that fails shows in the benchmarks' own checks; nothing is shown or asked.
class QuietShell : public Shell
{
public:
    void inform(QWidget *, const QString &) override { }
    bool ask(QWidget *, const QString &, const QString &) override { return false; }
    void reportError(QWidget *, const QString &) override { }
    void open(const QUrl &) override { }
    void terminate() override { }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// One collection opened as the main window opens it, kept for all benchmarks over it.
struct Reader
{
    explicit Reader(const QString &image)
        : workingCopy(folder.path()), boundary(shell, nullptr), query(connection), source(query),
          titles(source, boundary)
    {
        workingCopy.write(image);
        connection.setDatabase(workingCopy);
        connection.open();
        query.open();
    }

    // Reads the titles of `count` rows from `first` through the model, as the grid paints them.
    qsizetype readTitles(int first, int count) const
    {
        qsizetype length = 0;
        const int end = std::min(first + count, titles.rowCount());
        for (int row = std::max(first, 0); row < end; ++row)
            length += titles.data(titles.index(row, 0), Qt::DisplayRole).toString().size();
        return length;
    }

    QTemporaryDir folder;
    store::WorkingCopy workingCopy;
    QuietShell shell;
    ErrorBoundary boundary;
    store::Connection connection;
    store::Query query;
    store::DataSource source;
    TitleGridModel titles;
};

void checkOpen(benchmark::State &state, const store::Query &query)
{
    if (query.count() > 0 && query.currentRow() != 0)
        state.SkipWithError("the first row is not current after opening");
}

void registerAll(const QString &image, const QString &rare, const QString &common)
{
    auto reader = std::make_shared<Reader>(image);
    const int poems = reader->query.count();
    const auto add = [&](const std::string &name, auto run) {
        const auto body = [reader, run](benchmark::State &state) { run(state, *reader); };
        benchmark::RegisterBenchmark((name + '/' + std::to_string(poems)).c_str(), body)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    };

    add("WriteWorkingCopy", [image](benchmark::State &state, Reader &) {
        QTemporaryDir folder;
        store::WorkingCopy copy(folder.path());
        for (auto _ : state) {
            copy.write(image);
            state.PauseTiming();
            copy.remove(); // the program starts in a folder without a copy
            state.ResumeTiming();
        }
    });
    add("Connect", [](benchmark::State &state, Reader &reader) {
        // A copy of its own: the reader's connection holds its file locked.
        QTemporaryDir folder;
        store::WorkingCopy copy(folder.path());
        QFile::copy(QDir(reader.folder.path()).filePath(store::WorkingCopy::FileName),
                    QDir(folder.path()).filePath(store::WorkingCopy::FileName));
        for (auto _ : state) {
            store::Connection connection;
            connection.setDatabase(copy);
            connection.open();
        }
    });
    add("Open", [](benchmark::State &state, Reader &reader) {
        reader.query.showAll();
        for (auto _ : state) {
            reader.query.close();
            reader.query.open();
            benchmark::DoNotOptimize(reader.query.count());
            benchmark::DoNotOptimize(reader.readTitles(0, ScreenRows));
        }
        checkOpen(state, reader.query);
    });
    add("ShowAll", [](benchmark::State &state, Reader &reader) {
        for (auto _ : state) {
            reader.query.showAll();
            benchmark::DoNotOptimize(reader.query.count());
            benchmark::DoNotOptimize(reader.readTitles(0, ScreenRows));
        }
        checkOpen(state, reader.query);
    });
    const std::pair<const char *, QString> phrases[] = {
        {"rare", rare}, {"common", common}, {"empty", QString()}};
    for (const auto &entry : phrases) {
        const QString phrase = entry.second;
        add(std::string("Search/") + entry.first, [phrase](benchmark::State &state,
                                                           Reader &reader) {
            for (auto _ : state) {
                reader.query.search(phrase);
                benchmark::DoNotOptimize(reader.query.count());
                benchmark::DoNotOptimize(reader.readTitles(0, ScreenRows));
            }
            checkOpen(state, reader.query);
            state.counters["rows"] = reader.query.count();
            reader.query.showAll();
        });
    }
    add("MoveLastFirst", [](benchmark::State &state, Reader &reader) {
        reader.query.showAll();
        for (auto _ : state) {
            reader.query.moveLast();
            reader.query.moveFirst();
        }
    });
    add("Titles/first", [](benchmark::State &state, Reader &reader) {
        reader.query.showAll();
        for (auto _ : state)
            benchmark::DoNotOptimize(reader.readTitles(0, ScreenRows));
    });
    add("Titles/last", [](benchmark::State &state, Reader &reader) {
        reader.query.showAll();
        const int first = reader.query.count() - ScreenRows;
        for (auto _ : state)
            benchmark::DoNotOptimize(reader.readTitles(first, ScreenRows));
    });
    add("Text/last", [](benchmark::State &state, Reader &reader) {
        reader.query.showAll();
        reader.query.moveLast();
        for (auto _ : state)
            benchmark::DoNotOptimize(reader.query.currentText().size());
        reader.query.moveFirst();
    });
}

QString option(const char *argument, const char *name)
{
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) == 0 && argument[length] == '=')
        return QString::fromUtf8(argument + length + 1);
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication application(argc, argv);

    QString rare;
    QString common;
    QStringList images;
    for (int i = 1; i < argc; ++i) {
        if (const QString value = option(argv[i], "--rare"); !value.isEmpty())
            rare = value;
        else if (const QString value = option(argv[i], "--common"); !value.isEmpty())
            common = value;
        else
            images << QString::fromLocal8Bit(argv[i]);
    }
    if (rare.isEmpty() || common.isEmpty() || images.isEmpty()) {
        std::fprintf(stderr, "usage: %s [benchmark options] --rare=WORD --common=WORD IMAGE...\n",
                     argv[0]);
        return 2;
    }
    try {
        for (const QString &image : images)
            registerAll(image, rare, common);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
