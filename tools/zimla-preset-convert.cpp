// zimla_presetconv: turns a preset block (.zmv) into its reviewable text form and back.
//
//   zimla_presetconv to-zmv  INPUT.txt OUTPUT.zmv
//   zimla_presetconv to-text INPUT.zmv [OUTPUT.txt]      (standard output without OUTPUT)
//
// The text form is described in presets/PresetText.h. Plain C++ on purpose: it runs at build
// time, before the engine is built.
#include "presets/PresetText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using zimla_presets::Bytes;

namespace
{
bool readFile(const std::string& path, std::string& content)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    content.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

/** Writes through a temporary file beside the target, which replaces it only when complete. */
bool writeFile(const std::string& path, const void* data, size_t size)
{
    const std::string temporary = path + ".partial";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        if (!f.write(static_cast<const char*>(data), (std::streamsize)size) || !f.flush())
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::remove(temporary.c_str());
    return !error;
}

int usage()
{
    std::fprintf(stderr, "usage: zimla_presetconv to-zmv INPUT.txt OUTPUT.zmv\n"
                         "       zimla_presetconv to-text INPUT.zmv [OUTPUT.txt]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    std::string input;
    if (!readFile(argv[2], input))
    {
        std::fprintf(stderr, "zimla_presetconv: cannot read %s\n", argv[2]);
        return 1;
    }

    if (mode == "to-zmv" && argc == 4)
    {
        Bytes block;
        zimla_presets::TextError error;
        if (!zimla_presets::textToBlock(input, block, error))
        {
            std::fprintf(stderr, "%s:%d: %s\n", argv[2], error.line, error.message.c_str());
            return 1;
        }
        if (!writeFile(argv[3], block.data(), block.size()))
        {
            std::fprintf(stderr, "zimla_presetconv: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (mode == "to-text" && (argc == 3 || argc == 4))
    {
        const std::string text =
            zimla_presets::blockToText(reinterpret_cast<const unsigned char*>(input.data()), input.size());
        if (argc == 3)
            return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
        if (!writeFile(argv[3], text.data(), text.size()))
        {
            std::fprintf(stderr, "zimla_presetconv: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    return usage();
}
