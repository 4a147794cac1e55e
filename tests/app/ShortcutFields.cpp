// SPDX-License-Identifier: BSD-2-Clause
// What the shell reads from a shortcut file, as the Start menu reads it: the
// target, the working folder, and the icon's file and index, one a line.
// Usage: ShortcutFields FILE.lnk
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

// The -1 makes the returned length include the terminating zero, so "a.lnk" gives 6 and is cut to
// 5. A failed conversion, such as a path longer than the buffer, gives 0 and so an empty string.
std::wstring Wide(const char* text)
{
    std::wstring wide(MAX_PATH, L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return wide;
}

// One UTF-16 unit takes at most three bytes in UTF-8, so four per unit leave room for a full
// field. A failed conversion still prints an empty line, which keeps the later fields on their own
// lines.
void PrintLine(const wchar_t* text)
{
    char line[4 * MAX_PATH];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, line, sizeof line, nullptr, nullptr) == 0)
        line[0] = '\0';
    std::printf("%s\n", line);
}

struct Fields {
    wchar_t target[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    wchar_t icon[MAX_PATH] = {};
    int iconIndex = 0;
};

// Load goes through a second interface of the same object, so releasing that one leaves link
// usable with the file's contents. The raw path keeps environment variables unexpanded.
bool Read(IShellLinkW& link, const std::wstring& path, Fields& fields)
{
    IPersistFile* file = nullptr;
    if (FAILED(link.QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        return false;
    const bool loaded = SUCCEEDED(file->Load(path.c_str(), STGM_READ));
    file->Release();
    return loaded && SUCCEEDED(link.GetPath(fields.target, MAX_PATH, nullptr, SLGP_RAWPATH))
        && SUCCEEDED(link.GetWorkingDirectory(fields.folder, MAX_PATH))
        && SUCCEEDED(link.GetIconLocation(fields.icon, MAX_PATH, &fields.iconIndex));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ShortcutFields FILE.lnk\n");
        return 2;
    }
    if (FAILED(CoInitialize(nullptr)))
        return 1;
    IShellLinkW* link = nullptr;
    Fields fields;
    bool read = false;
    if (SUCCEEDED(CoCreateInstance(
            CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
        read = Read(*link, Wide(argv[1]), fields);
        // The link has to be released before CoUninitialize; the fields are plain copies and
        // outlive both.
        link->Release();
    }
    CoUninitialize();
    if (!read) {
        std::fprintf(stderr, "ShortcutFields: cannot read %s\n", argv[1]);
        return 1;
    }
    PrintLine(fields.target);
    PrintLine(fields.folder);
    PrintLine(fields.icon);
    std::printf("%d\n", fields.iconIndex);
    return 0;
}
