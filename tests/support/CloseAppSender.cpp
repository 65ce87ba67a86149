// Asks a running program to close as the Restart Manager does before an installer replaces its
// files: WM_QUERYENDSESSION with ENDSESSION_CLOSEAPP to every top-level window of every process of
// the given executable name, visible or not, then WM_ENDSESSION to the same windows. Prints how
// many windows it asked and how many refused; exits 0 when windows were asked and none refused.
// Usage: close_app_sender.exe PROGRAM.exe
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <vector>

namespace {

std::set<DWORD> ProcessesNamed(const char* name)
{
    std::set<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, name) == 0)
            ids.insert(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

struct Search
{
    const std::set<DWORD>* processes;
    std::vector<HWND> windows;
};

BOOL CALLBACK Collect(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<Search*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (search->processes->count(process))
        search->windows.push_back(window);
    return TRUE;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s PROGRAM.exe\n", argv[0]);
        return 2;
    }
    const std::set<DWORD> processes = ProcessesNamed(argv[1]);
    Search search{&processes, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));

    // The Restart Manager gives a program a few seconds for each message.
    constexpr UINT Timeout = 5000;
    int refused = 0;
    for (HWND window : search.windows) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, Timeout, &answer)
            || answer == 0)
            ++refused;
    }
    for (HWND window : search.windows) {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window, WM_ENDSESSION, refused == 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG, Timeout,
                            &ignored);
    }
    std::printf("processes %zu, windows %zu, refused %d\n", processes.size(), search.windows.size(), refused);
    return !search.windows.empty() && refused == 0 ? 0 : 1;
}
