// Builds the collection image from poem files, and checks that an image has the collection's
// table.
//
//   pelmaro-mkimage IMAGE POEM...     one poem a file, in the order given
//   pelmaro-mkimage --check IMAGE     exit 0 when IMAGE holds tbl_Data as the reader needs it
//
// A poem file holds the title on its first line, an empty line, then the verses; its LF line
// ends become the CR LF that the collection stores.

#include "ImageWriter.h"
#include "store/Sqlite.h"


#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace {

Poem readPoem(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file + ": cannot read");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find('\r') != std::string::npos)
        throw std::runtime_error(file + ": keep LF line ends; the build adds the CR");
    while (!content.empty() && content.back() == '\n')
        content.pop_back();
    const std::size_t titleEnd = content.find('\n');
    if (titleEnd == std::string::npos || titleEnd == 0
        || content.compare(titleEnd, 2, "\n\n") != 0) {
        throw std::runtime_error(file + ": expected a title, an empty line, then the verses");
    }

    Poem poem;
    poem.title = content.substr(0, titleEnd);
    for (const char c : content) {
        if (c == '\n')
            poem.text += '\r';
        poem.text += c;
    }
    return poem;
}

// Why IMAGE cannot be the reader's collection, or an empty string when it can.
std::string checkImage(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot read the file";
    char header[16] = {};
    file.read(header, sizeof header);
    if (file.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
        return "not an SQLite database";

    const std::array<std::string, 5> expected = {"CIM", "VERS", "DATUM", "FOTO", "AZ"};
    std::vector<std::string> found;
    bool azIsInteger = false;
    std::vector<std::string> key;
    try {
        const store::Database db(QString::fromStdString(path), store::Database::OpenMode::ReadOnly);
        // One row a column: its number, name, type, NOT NULL, default, place in the key.
        store::Statement columns(db, "PRAGMA table_info(tbl_Data)");
        while (columns.step()) {
            found.push_back(columns.columnText(1).toStdString());
            if (found.back() == "AZ")
                azIsInteger = columns.columnText(2).compare("INTEGER", Qt::CaseInsensitive) == 0;
            if (columns.columnInt64(5) > 0)
                key.push_back(found.back());
        }
    } catch (const store::Error &error) {
        return std::string("cannot read the schema: ") + error.what();
    }
    if (found.empty())
        return "no table tbl_Data";
    if (!std::equal(found.begin(), found.end(), expected.begin(), expected.end())) {
        std::string list;
        for (const std::string &name : found)
            list += (list.empty() ? "" : ", ") + name;
        return "tbl_Data has the columns " + list + ", not CIM, VERS, DATUM, FOTO, AZ";
    }
    // The reader looks rows up by AZ; without the key each look-up would scan the table. Only
    // AZ alone as an INTEGER key stands for the row id.
    if (!azIsInteger || key != std::vector<std::string>{"AZ"})
        return "AZ of tbl_Data is not its INTEGER PRIMARY KEY";
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::string(argv[1]) == "--check") {
        const std::string problem = checkImage(argv[2]);
        if (problem.empty())
            return 0;
        std::cerr << argv[2] << ": not a poem collection image: " << problem << '\n';
        return 1;
    }
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " IMAGE POEM...\n"
                  << "       " << argv[0] << " --check IMAGE\n";
        return 2;
    }
    try {
        std::vector<Poem> poems;
        for (int i = 2; i < argc; ++i)
            poems.push_back(readPoem(argv[i]));
        writeImage(argv[1], poems);
    } catch (const std::exception &error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
