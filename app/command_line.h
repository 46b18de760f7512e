#pragma once
// The program's command line. --help and --version are answered on the terminal before anything
// else starts: no display is opened and the single-instance lock is not taken, so they work
// while another copy runs and on machines without a display.

#include <QStringList>

#include <optional>

// The names the desktop knows the program by: the application name (the window's class, which the
// desktop entry's StartupWMClass names), its version and its desktop entry, whose name "Quillon"
// the task bar shows. Qt's application display name is left alone: the window system would add
// it to every window's title ("Quillon ver:2.09 — Quillon", "提示 — Quillon").
inline constexpr char kApplicationName[] = "Vexlo";
inline constexpr char kDesktopFileName[] = "org.vexlo.Vexlo";
QString ApplicationVersion();

// Sets those names for the whole process; may run before the application object exists.
void SetApplicationIdentity();

// Answers --help and --version on standard output. Returns the exit code when the process
// should end there, nothing when the window is to start. Options it does not know are left for
// the window library (-platform, -style ...) and checked by RejectUnknownArguments.
std::optional<int> AnswerCommandLine(const QStringList& arguments);

// What is left once the window library has taken its own options must be empty: otherwise the
// error goes to standard error and the exit code is returned.
std::optional<int> RejectUnknownArguments(const QStringList& arguments);

// The process's arguments as text, for use before the application object exists.
QStringList ArgumentsOf(int argc, char** argv);
