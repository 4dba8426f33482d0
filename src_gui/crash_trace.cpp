#include "crash_trace.h"

#include "app_version.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <backward.hpp>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <ucontext.h>

namespace
{
constexpr std::size_t kMaxFrames = 16;
constexpr unsigned kWatchdogSeconds = 10;
constexpr char kSeparator[] = "-----------------------------";

// Set once at start-up, before any worker thread exists; only read by the handler.
std::string g_file_output;
std::string g_file_header;

// Sanitizer builds keep their own reports instead.
#if !defined(__SANITIZE_ADDRESS__)

void* faultingInstruction(void* context)
{
  if (context == nullptr)
  {
    return nullptr;
  }
  auto* uctx = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uctx->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(uctx->uc_mcontext.pc);
#else
  (void)uctx;
  return nullptr;
#endif
}

// Most recent call first, with source snippets, no colours, no addresses or object names.
std::string resolvedTrace(void* context, siginfo_t* info)
{
  backward::StackTrace trace;
  if (void* address = faultingInstruction(context))
  {
    trace.load_from(address, kMaxFrames, context, info->si_addr);
  }
  else
  {
    trace.load_here(kMaxFrames, context, info->si_addr);
  }

  backward::TraceResolver resolver;
  resolver.load_stacktrace(trace);
  std::vector<backward::ResolvedTrace> frames;
  frames.reserve(trace.size());
  for (std::size_t i = 0; i < trace.size(); ++i)
  {
    frames.push_back(resolver.resolve(trace[i]));
  }

  backward::Printer printer;
  printer.snippet = true;
  printer.color_mode = backward::ColorMode::never;
  printer.address = false;
  printer.object = false;
  printer.inliner_context_size = 3;
  printer.trace_context_size = 3;

  std::ostringstream text;
  printer.print(frames.begin(), frames.end(), text, trace.thread_id());
  // The printer's heading assumes the oldest frame first; ours are the other way round.
  std::string result = text.str();
  static constexpr std::string_view kPrinterOrder = "most recent call last";
  if (const auto at = result.find(kPrinterOrder); at != std::string::npos)
  {
    result.replace(at, kPrinterOrder.size(), "most recent call first");
  }
  return result;
}

void saveTrace(const std::string& trace)
{
  if (g_file_output.empty())
  {
    return;
  }
  FILE* file = std::fopen(g_file_output.c_str(), "w");
  if (file == nullptr)
  {
    return;
  }
  std::fprintf(file, "%s\n%s%s\n", g_file_header.c_str(), trace.c_str(), kSeparator);
  std::fclose(file);
}

[[noreturn]] void onFatalSignal(int signo, siginfo_t* info, void* context)
{
  // Resolving symbols allocates; a corrupted heap could hang it, so the watchdog ends the process.
  alarm(kWatchdogSeconds);

  const std::string trace = resolvedTrace(context, info);
  std::fputs(trace.c_str(), stderr);
  // A crash before the start-up has named the file (a display that cannot be opened, say) has
  // none to save to, and names none.
  if (!g_file_output.empty())
  {
    std::fprintf(stderr, "\nSaving backlog in: %s", g_file_output.c_str());
  }
  std::fflush(stderr);
  saveTrace(trace);
  psiginfo(info, nullptr);

  // The handler was installed with SA_RESETHAND: this ends the process as the signal dictates.
  raise(signo);
  _exit(EXIT_FAILURE);
}

// Installed at program load so that even a crash before main's set-up leaves a trace on stderr.
struct FatalSignalHandler
{
  FatalSignalHandler()
  {
    static constexpr std::size_t kStackSize = 1024 * 1024 * 8;
    static std::vector<char> alternate_stack(kStackSize);
    stack_t stack{};
    stack.ss_sp = alternate_stack.data();
    stack.ss_size = alternate_stack.size();
    sigaltstack(&stack, nullptr);

    for (int signo : backward::SignalHandling::make_default_signals())
    {
      struct sigaction action{};
      action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER | SA_RESETHAND;
      sigfillset(&action.sa_mask);
      sigdelset(&action.sa_mask, signo);
      action.sa_sigaction = &onFatalSignal;
      sigaction(signo, &action, nullptr);
    }
  }
};

const FatalSignalHandler g_fatal_signal_handler;

#endif

}  // namespace

namespace backward
{
void setFileOutput(const std::string& path)
{
  g_file_output = path;
}

void setFileHeader(const std::string& header)
{
  g_file_header = header;
}
}  // namespace backward

QString CrashTracePath()
{
  return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/crash_log.txt");
}

void ConfigureBackwardCPP()
{
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
  const QString path = CrashTracePath();
  backward::setFileOutput(path.toStdString());
  backward::setFileHeader(QStringLiteral("version: %0").arg(vantu::kAppVersion).toStdString());
}
