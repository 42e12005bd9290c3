/*
 * Raises both process limits, then turns the values left in force into a refusal text or an empty
 * one, a negative value counting as no limit.
 */
#include "ResourceLimits.h"

namespace ResourceLimits {

QString tooFewOpenFiles(qint64 limit)
{
    if (limit < 0 || limit >= MinimumOpenFiles)
        return {};
    return QStringLiteral("A program legfeljebb %1 fájlt nyithat meg egyszerre, de legalább %2 "
                          "kellene neki, ezért nem indul el.")
            .arg(limit)
            .arg(MinimumOpenFiles);
}

QString tooLittleAddressSpace(qint64 limit)
{
    if (limit < 0 || limit >= MinimumAddressSpace)
        return {};
    // Whole division rounds down: a limit one byte under 512 MB is shown as 511 MB, so the two
    // figures never read the same.
    constexpr qint64 MiB = 1024 * 1024;
    return QStringLiteral("A program legfeljebb %1 MB memóriát foglalhat le, de legalább %2 MB "
                          "kellene neki, ezért nem indul el.")
            .arg(limit / MiB)
            .arg(MinimumAddressSpace / MiB);
}

Check raiseAndCheck()
{
    const qint64 openFiles = raiseOpenFiles();
    const qint64 addressSpace = raiseAddressSpace();
    Check check;
    // Sixteen files are enough for the message alone (prepareMessageOnly()).
    check.messageFits = (openFiles < 0 || openFiles >= 16)
            && (addressSpace < 0 || addressSpace >= MessageAddressSpace);
    // With both limits short, only the open files are named; the address space still counts in
    // messageFits.
    check.shortOf = tooFewOpenFiles(openFiles);
    if (check.shortOf.isEmpty())
        check.shortOf = tooLittleAddressSpace(addressSpace);
    return check;
}

} // namespace ResourceLimits
