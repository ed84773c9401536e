// Signals at a terminal; see signals.h. Everything a handler touches is here, file-local:
// flags of sig_atomic_t, and what a restoring handler needs, set before the handler can run.
#include "platform/signals.h"

#include <cerrno>
#include <iterator>
#include <type_traits>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t window_changed = 0;
volatile std::sig_atomic_t interrupt_requested = 0;
volatile std::sig_atomic_t suspend_requested = 0;
volatile std::sig_atomic_t continued = 0;

// What restore_terminal_with keeps, for the handlers that end the process.
termios restored_settings{};
const char* farewell = nullptr;
std::size_t farewell_length = 0;

// What SIGNALS_WHILE_WAITING keeps for its handler.
int waiting_tty = -1;
termios waiting_saved{};
const char* waiting_farewell = nullptr;
std::size_t waiting_farewell_length = 0;

// What guard_terminal_between_lines keeps for its handlers.
termios user_settings{};
termios between_settings{};
void (*interrupt_hook)() = nullptr;
bool guarding = false;

constexpr int flagged_signals[] = {SIGINT, SIGTSTP, SIGCONT};
constexpr int ending_signals[] = {SIGHUP, SIGTERM, SIGQUIT};
constexpr int waiting_ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int guarded_signals[] = {SIGINT, SIGTSTP, SIGHUP, SIGTERM, SIGQUIT};
struct sigaction before_guard[std::size(guarded_signals)]{};

// Only write(2): callable from a handler.
void write_all(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nothing to be done about a terminal that takes no text
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void note_window_change(int /*signal_number*/) { window_changed = 1; }

void note_signal(int signal_number)
{
    if (signal_number == SIGINT) interrupt_requested = 1;
    if (signal_number == SIGTSTP) suspend_requested = 1;
    if (signal_number == SIGCONT) continued = 1;
}

// The signal is blocked while its handler runs and reset to its default (SA_RESETHAND): raised
// again, it ends the process as it would have once the handler returns.
void restore_terminal_and_end(int signal_number)
{
    const int saved_errno = errno;
    if (farewell != nullptr) write_all(STDOUT_FILENO, farewell, farewell_length);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &restored_settings);
    errno = saved_errno;
    (void)::raise(signal_number);
}

void restore_waiting_terminal_and_end(int signal_number)
{
    write_all(waiting_tty, waiting_farewell, waiting_farewell_length);
    ::tcsetattr(waiting_tty, TCSANOW, &waiting_saved);
    (void)::raise(signal_number);
}

void end_between_lines(int signal_number)
{
    const int saved_errno = errno;
    if (signal_number == SIGINT) {
        if (interrupt_hook != nullptr) interrupt_hook();
        if ((user_settings.c_lflag & (ECHO | ECHOCTL)) == (ECHO | ECHOCTL)) write_all(STDOUT_FILENO, "^C", 2);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &user_settings);
    errno = saved_errno;
    (void)::raise(signal_number);
}

// Ctrl-Z while a line runs: stopped as SIGTSTP's default would stop the process, but with the
// user's settings meanwhile; the handler stays for the next time.
void stop_between_lines(int /*signal_number*/)
{
    const int saved_errno = errno;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &user_settings);
    struct sigaction stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction handler{};
    ::sigaction(SIGTSTP, &stop, &handler);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, SIGTSTP);
    sigset_t blocked;
    ::sigprocmask(SIG_UNBLOCK, &unblocked, &blocked);
    (void)::raise(SIGTSTP);  // the process stops here, and goes on once continued
    // cppcheck-suppress unreachableCode ; raise returns, once the process is resumed
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    ::sigaction(SIGTSTP, &handler, nullptr);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &between_settings);
    errno = saved_errno;
}

struct sigaction handler_action(void (*handler)(int), bool ends)
{
    struct sigaction action{};
    action.sa_handler = handler;  // no SA_RESTART: a wait must end when a flag is set
    if (ends) action.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant, for an int field
    sigemptyset(&action.sa_mask);
    return action;
}

}  // namespace

void restore_terminal_with(const termios& settings, const char* bytes, std::size_t count)
{
    restored_settings = settings;
    farewell = bytes;
    farewell_length = count;
}

void note_window_changes()
{
    const struct sigaction window = handler_action(note_window_change, false);
    ::sigaction(SIGWINCH, &window, nullptr);
}

bool take_window_change()
{
    const bool changed = window_changed != 0;
    window_changed = 0;
    return changed;
}

SIGNALS_WHILE_READING::SIGNALS_WHILE_READING()
{
    static_assert(std::size(flagged_signals) == std::extent_v<decltype(previous_flagged)>);
    static_assert(std::size(ending_signals) == std::extent_v<decltype(previous_ending)>);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : flagged_signals) sigaddset(&blocked, signal_number);
    sigaddset(&blocked, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
    const struct sigaction flag = handler_action(note_signal, false);
    for (std::size_t i = 0; i < std::size(flagged_signals); ++i) ::sigaction(flagged_signals[i], &flag, &previous_flagged[i]);
    const struct sigaction ending = handler_action(restore_terminal_and_end, true);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) ::sigaction(ending_signals[i], &ending, &previous_ending[i]);
}

SIGNALS_WHILE_READING::~SIGNALS_WHILE_READING()
{
    // The mask first: a Ctrl-C that came too late to drop the line it was meant for is taken
    // by the flag, rather than ending the run the line belongs to.
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    for (std::size_t i = 0; i < std::size(flagged_signals); ++i) ::sigaction(flagged_signals[i], &previous_flagged[i], nullptr);
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) ::sigaction(ending_signals[i], &previous_ending[i], nullptr);
}

void guard_terminal_between_lines(const termios& user, const termios& between, void (*before_interrupt)())
{
    user_settings = user;
    between_settings = between;
    interrupt_hook = before_interrupt;
    if (guarding) return;
    guarding = true;
    const struct sigaction ending = handler_action(end_between_lines, true);
    const struct sigaction stop = handler_action(stop_between_lines, false);
    for (std::size_t i = 0; i < std::size(guarded_signals); ++i)
        ::sigaction(guarded_signals[i], guarded_signals[i] == SIGTSTP ? &stop : &ending, &before_guard[i]);
}

void stop_guarding_terminal()
{
    if (!guarding) return;
    guarding = false;
    for (std::size_t i = 0; i < std::size(guarded_signals); ++i) ::sigaction(guarded_signals[i], &before_guard[i], nullptr);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &user_settings);
}

bool take_interrupt()
{
    const bool came = interrupt_requested != 0;
    interrupt_requested = 0;
    return came;
}

bool take_suspend()
{
    const bool came = suspend_requested != 0;
    suspend_requested = 0;
    return came;
}

bool take_continued()
{
    const bool came = continued != 0;
    continued = 0;
    return came;
}

void forget_key_signals()
{
    interrupt_requested = 0;
    suspend_requested = 0;
    continued = 0;
}

bool signal_waiting()
{
    return interrupt_requested != 0 || suspend_requested != 0 || continued != 0 || window_changed != 0;
}

bool stop_as_ctrl_z_does()
{
    write_all(STDOUT_FILENO, farewell, farewell_length);
    (void)::tcsetattr(STDIN_FILENO, TCSADRAIN, &restored_settings);
    continued = 0;
    const struct sigaction stop = handler_action(SIG_DFL, false);
    struct sigaction flag{};
    ::sigaction(SIGTSTP, &stop, &flag);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, SIGTSTP);
    sigaddset(&unblocked, SIGCONT);
    sigaddset(&unblocked, SIGWINCH);
    sigset_t blocked;
    ::sigprocmask(SIG_UNBLOCK, &unblocked, &blocked);
    (void)::raise(SIGTSTP);  // unblocked: taken before raise returns, and the process stops here
    // cppcheck-suppress unreachableCode ; raise returns, once the process is resumed
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    ::sigaction(SIGTSTP, &flag, nullptr);
    return take_continued();
}

SIGNALS_WHILE_WAITING::SIGNALS_WHILE_WAITING(int tty, const termios& saved, const char* bytes, std::size_t count)
{
    static_assert(std::size(waiting_ending_signals) == std::extent_v<decltype(previous)>);
    waiting_tty = tty;
    waiting_saved = saved;
    waiting_farewell = bytes;
    waiting_farewell_length = count;
    const struct sigaction restore = handler_action(restore_waiting_terminal_and_end, true);
    for (std::size_t i = 0; i < std::size(waiting_ending_signals); ++i)
        ::sigaction(waiting_ending_signals[i], &restore, &previous[i]);
}

SIGNALS_WHILE_WAITING::~SIGNALS_WHILE_WAITING()
{
    for (std::size_t i = 0; i < std::size(waiting_ending_signals); ++i)
        ::sigaction(waiting_ending_signals[i], &previous[i], nullptr);
    waiting_tty = -1;
}
