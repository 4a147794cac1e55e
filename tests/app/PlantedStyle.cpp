// SPDX-License-Identifier: BSD-2-Clause
// A style plugin planted where marrowleaf.exe must not look for plugins. It
// claims the style the program asks for first, so it is loaded if its folder
// is searched; loaded, it leaves a file beside itself (NAME.dll.loaded) and
// makes no style, so that the program goes on with its own.
#include <QStylePlugin>

#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = ::GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    const HANDLE mark
        = ::CreateFileW((path + L".loaded").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark != INVALID_HANDLE_VALUE)
        ::CloseHandle(mark);
    return TRUE;
}

class TPlantedStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "PlantedStyle.json")

public:
    QStyle* create(const QString&) override { return nullptr; }
};

#include "PlantedStyle.moc"
