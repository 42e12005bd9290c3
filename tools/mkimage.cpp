// Builds the collection image from poem files: one poem a file, in the order given. A file
// holds the title on its first line, an empty line, then the verses; its LF line ends become
// the CR LF that the collection stores.

#include "ImageWriter.h"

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
    if (titleEnd == std::string::npos || titleEnd == 0 || content.compare(titleEnd, 2, "\n\n") != 0)
        throw std::runtime_error(file + ": expected a title, an empty line, then the verses");

    Poem poem;
    poem.title = content.substr(0, titleEnd);
    for (const char c : content) {
        if (c == '\n')
            poem.text += '\r';
        poem.text += c;
    }
    return poem;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " IMAGE POEM...\n";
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
