#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

class QWidget;
class Shell;
namespace store { class DataSource; }

// Where a failure that no handler catches ends up: the application's general error report, a
// message with the error's text. Every handler of every window is connected through here, so an
// exception never unwinds into Qt's event delivery; an override of QApplication::notify would
// see it only after it had passed through Qt's own frames, which are built without exceptions.
class ErrorBoundary : public QObject
{
    Q_OBJECT

public:
    // Reports are shown over `window`, or over the modal window in front of it.
    ErrorBoundary(Shell &shell, QWidget *window);

    // Runs `handler`; a failure it lets out goes to the report and ends it.
    template <typename Handler>
    void run(Handler &&handler) noexcept
    {
        try {
            handler();
        } catch (const std::exception &error) {
            report(QString::fromUtf8(error.what()));
        } catch (...) {
            report(QStringLiteral("Ismeretlen hiba."));
        }
    }

    // Connects `signal` of `sender` to `handler`, which then runs inside the boundary. The
    // handler takes all of the signal's arguments or none.
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection connect(const Sender *sender, Signal signal, const QObject *context,
                                    Handler handler)
    {
        return QObject::connect(sender, signal, context,
                                [this, handler](const auto &...arguments) {
                                    run([&] {
                                        if constexpr (std::is_invocable_v<Handler,
                                                                          decltype(arguments)...>)
                                            handler(arguments...);
                                        else
                                            handler();
                                    });
                                });
    }

    // A read of the current rows for a view, which may run while the view paints: a failure
    // shows as an empty text, and is reported once for each state of `source`, however many
    // cells fail; the report waits until the painting is over.
    template <typename Read>
    QString read(const store::DataSource &source, Read &&read) noexcept
    {
        try {
            return read();
        } catch (const std::exception &error) {
            readFailed(source, QString::fromUtf8(error.what()));
        } catch (...) {
            readFailed(source, QStringLiteral("Ismeretlen hiba."));
        }
        return {};
    }

    void report(const QString &text) noexcept;

private:
    void readFailed(const store::DataSource &source, const QString &text) noexcept;

    Shell &m_shell;
    QWidget *m_window;
    std::optional<quint64> m_reportedState;
};
