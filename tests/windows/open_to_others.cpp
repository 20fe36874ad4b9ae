// SPDX-License-Identifier: MIT
// Makes a folder or a named pipe that others may open, for the Windows tests
// of the kept DOSBox's private place under Wine:
//
//   open_to_others folder PATH
//   open_to_others pipe KEY READY
//
// "folder" makes the folder PATH (when missing) and gives it a DACL that
// lets everyone read it besides the user. "pipe" makes the kept DOSBox's
// pipe of the key KEY, \\.\pipe\asmfilter-SID-KEY (SID the user's), in
// message mode as the keeper's, with a DACL that lets everyone open it,
// makes the file READY and holds the pipe until it is ended. Failures are
// said on standard error and end with 99.
#include <windows.h>

#include <sddl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

[[noreturn]] static void Fail(const char *what)
{
	std::fprintf(stderr, "open_to_others: %s (error %lu)\n", what, GetLastError());
	std::exit(99);
}

// The current user's SID, as a string.
static std::wstring UserSid()
{
	HANDLE token = nullptr;
	unsigned char buffer[256];
	DWORD n = 0;
	wchar_t *text = nullptr;
	if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
	    !GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &n) ||
	    !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text))
		Fail("cannot read the user's SID");
	std::wstring sid = text;
	LocalFree(text);
	CloseHandle(token);
	return sid;
}

// A security descriptor from its SDDL.
static PSECURITY_DESCRIPTOR Descriptor(const std::wstring &sddl)
{
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
	                                                          nullptr))
		Fail("cannot make the security descriptor");
	return descriptor;
}

int main()
{
	int argc = 0;
	wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
	if (argv == nullptr || argc < 3)
		Fail("say folder PATH, or pipe KEY READY");
	std::wstring mode = argv[1], sid = UserSid();
	if (mode == L"folder") {
		if (!CreateDirectoryW(argv[2], nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
			Fail("cannot make the folder");
		if (!SetFileSecurityW(argv[2], DACL_SECURITY_INFORMATION,
		                      Descriptor(L"D:P(A;OICI;FA;;;" + sid + L")(A;OICI;FR;;;WD)")))
			Fail("cannot set the folder's DACL");
		return 0;
	}
	if (mode != L"pipe" || argc < 4)
		Fail("say folder PATH, or pipe KEY READY");
	SECURITY_ATTRIBUTES attributes{sizeof attributes,
	                               Descriptor(L"D:P(A;;GA;;;" + sid + L")(A;;GA;;;WD)"), FALSE};
	std::wstring name = L"\\\\.\\pipe\\asmfilter-" + sid + L"-" + argv[2];
	HANDLE pipe =
	    CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE,
	                     PIPE_UNLIMITED_INSTANCES, 128, 128, 0, &attributes);
	if (pipe == INVALID_HANDLE_VALUE)
		Fail("cannot make the pipe");
	HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
	if (ready == INVALID_HANDLE_VALUE)
		Fail("cannot make the READY file");
	CloseHandle(ready);
	// A runner that connects is held as it is: the test ends this program.
	for (;;)
		Sleep(INFINITE);
}
