// The discrete-event clock of flashpane's test build, and the wrappers of the
// calls by which the program reads the time and waits: clock_gettime,
// clock_nanosleep, nanosleep, usleep, poll and timed condition waits, with
// the thread calls that tell the clock who is on it (pthread_create,
// pthread_join, pthread_cond_signal and pthread_cond_broadcast).
//
// Every thread of the program is running, waiting on the clock (a deadline,
// a condition, input, a signal) or joining another. When none runs, the
// clock moves to the earliest deadline or scripted happening, delivers what
// is due and wakes one thread whose wait is over (the next when all wait
// again); the thread that made the last one wait does it, so no thread runs
// between. The engine's work is done before (Hooks::settle). A wait the
// clock cannot see (a lock) counts as running: the clock never moves under a
// thread that may still act at the present time. Should none of them come to
// a wait for a minute of real time, the run fails naming those.
#include "EventClock.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SimClock.h"

extern "C" {
int __real_clock_gettime(clockid_t id, timespec* t);
int __real_clock_nanosleep(clockid_t clock, int flags, const timespec* t, timespec* rest);
int __real_usleep(useconds_t us);
int __real_poll(pollfd* fds, nfds_t n, int timeout);
int __real_pthread_create(pthread_t* id, const pthread_attr_t* attr, void* (*start)(void*),
                          void* arg);
int __real_pthread_join(pthread_t id, void** result);
int __real_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                  const timespec* until);
int __real_pthread_cond_signal(pthread_cond_t* cond);
int __real_pthread_cond_broadcast(pthread_cond_t* cond);
}

namespace evclock
{
namespace
{

const long long kNsPerSecond = 1000000000LL;
const long long kNsPerMs = 1000000LL;
const long long kNever = LLONG_MAX;
// The program's monotonic clock starts here (0 on the script's scale).
const long long kBaseNs = 1000 * kNsPerSecond;
// Reads of the clock in a row, with no wait between, after which the reader
// is taken to be polling it in a loop: it then waits a millisecond for it.
const int kSpinReads = 16;
// Simulated time after which a program still going is stopped.
const long long kEndNs = kBaseNs + 600 * kNsPerSecond;
// Real time after which threads that never wait fail the run.
const int kStuckSeconds = 60;

enum Wake { None, Deadline, Condition, Input, Signal };

struct Thread {
    int number = 0;
    std::string name;
    bool running = true;
    bool joining = false;        // in pthread_join: waits on another thread
    pthread_t joined{};          // the one it joins
    long long deadline = kNever; // while waiting on the clock
    const void* condition = nullptr;
    bool input = false; // woken by standard input
    bool main = false;  // SIGINT goes to it
    Wake wake = None;
    const char* call = "";
    int reads = 0; // of the clock, since its last wait
    pthread_t id{};
    pthread_cond_t woken;
    Thread() { pthread_cond_init(&woken, nullptr); }
};

// Never destroyed: the threads still wait on it while the process exits.
struct State {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    bool started = false;
    long long now = kBaseNs;
    std::vector<Thread*> threads;
    std::vector<Event> script; // in time order
    size_t next = 0;           // first not yet delivered
    int inputFd = -1;          // the pipe's end standard input reads
    bool inputCame = false;    // since the input waiters last woke
    bool sigint = false;       // delivered, the main thread not yet woken for it
    Hooks hooks;
    unsigned long long moves = 0; // the watchdog's sign of life
    int numbered = 0;
};
State& state()
{
    static State* s = new State;
    return *s;
}

thread_local Thread* self = nullptr;
// The calling thread holds the clock's lock (hooks run under it).
thread_local bool holding = false;

void Stuck(const char* why)
{
    State& s = state();
    std::fprintf(stderr, "flashpane's event clock at %lld ms: %s", (s.now - kBaseNs) / kNsPerMs,
                 why);
    for (const Thread* t : s.threads)
        std::fprintf(stderr, "; %s %s%s", t->name.c_str(),
                     t->running ? (t->joining ? "joins another" : "runs, last in ") : "waits in ",
                     t->running && t->joining ? "" : t->call);
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    _exit(70);
}

// Under the lock: delivers the script's happenings due by now.
void DeliverDue()
{
    State& s = state();
    while (s.next < s.script.size() && kBaseNs + s.script[s.next].ms * kNsPerMs <= s.now) {
        const Event& e = s.script[s.next++];
        if (e.kind == Event::Line) {
            if (write(s.inputFd, e.text.data(), e.text.size()) !=
                static_cast<ssize_t>(e.text.size()))
                Stuck("standard input took no line");
            s.inputCame = true;
        } else if (e.kind == Event::Eof) {
            close(s.inputFd);
            s.inputFd = -1;
            s.inputCame = true;
        } else if (e.kind == Event::Sigint)
            s.sigint = true;
        else if (s.hooks.other)
            s.hooks.other(e.text);
    }
}

// Under the lock, when no thread runs: moves the clock to the next moment
// something is due and wakes those it is due for.
void Advance()
{
    State& s = state();
    for (const Thread* t : s.threads)
        if (t->running && !t->joining)
            return;
    if (s.hooks.settle)
        s.hooks.settle();
    for (;;) {
        long long at = kNever;
        for (const Thread* t : s.threads)
            if (!t->running)
                at = std::min(at, t->deadline);
        if (s.next < s.script.size())
            at = std::min(at, kBaseNs + s.script[s.next].ms * kNsPerMs);
        if (at == kNever)
            Stuck("every thread waits, and nothing is due");
        if (at > kEndNs)
            Stuck("the program ran on past its time");
        if (at > s.now)
            s.now = at;
        ++s.moves;
        DeliverDue();
        if (s.sigint) // the main thread is joining: the signal cuts into that
            for (Thread* t : s.threads)
                if (t->main && t->running) {
                    s.sigint = false;
                    if (s.hooks.delivered)
                        s.hooks.delivered((s.now - kBaseNs) / 1000);
                    pthread_kill(t->id, SIGINT);
                }
        // One thread at a time, in a fixed order (the main thread first,
        // then the others as they started): two woken at the same moment
        // would race, and the order of what they do would follow the host.
        // The next runs when this one waits again.
        bool inputWaits = false;
        for (Thread* t : s.threads) {
            if (t->running)
                continue;
            inputWaits = inputWaits || t->input;
            Wake w = None;
            if (t->main && s.sigint)
                w = Signal;
            else if (t->input && s.inputCame)
                w = Input;
            else if (t->deadline <= s.now)
                w = Deadline;
            if (w == None)
                continue;
            if (w == Signal)
                s.sigint = false;
            if (w == Input)
                s.inputCame = false;
            t->wake = w;
            t->running = true;
            __real_pthread_cond_signal(&t->woken);
            return;
        }
        if (!inputWaits)
            s.inputCame = false; // a read that begins later finds the input there
    }
}

// Under the lock: the calling thread waits on the clock until deadline (or
// what else it says) and runs again; how it was woken.
Wake Wait(Thread* me, const char* call, long long deadline, const void* condition = nullptr,
          bool input = false)
{
    State& s = state();
    me->reads = 0;
    me->call = call;
    if (deadline <= s.now)
        return Deadline;
    me->deadline = deadline;
    me->condition = condition;
    me->input = input;
    me->wake = None;
    me->running = false;
    Advance();
    while (me->wake == None)
        pthread_cond_wait(&me->woken, &s.lock);
    me->deadline = kNever;
    me->condition = nullptr;
    me->input = false;
    ++s.moves;
    return me->wake;
}

struct Hold {
    Hold()
    {
        pthread_mutex_lock(&state().lock);
        holding = true;
    }
    ~Hold()
    {
        holding = false;
        pthread_mutex_unlock(&state().lock);
    }
};

// The calling thread when it is on the running clock, its device work
// settled; null otherwise.
Thread* OnClock()
{
    Thread* me = self;
    if (!me || !state().started)
        return nullptr;
    if (state().hooks.settle) {
        Hold hold;
        state().hooks.settle();
    }
    return me;
}

// Under the lock: a signal the clock delivered ends the wait as it ends on
// the target: the handler has run when the call returns.
Wake Delivered(Wake w)
{
    if (w == Signal) {
        if (state().hooks.delivered)
            state().hooks.delivered((state().now - kBaseNs) / 1000);
        raise(SIGINT);
    }
    return w;
}

long long NsOf(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

timespec TimespecOf(long long ns)
{
    return timespec{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

void Unregister(Thread* me)
{
    State& s = state();
    Hold hold;
    for (Thread* t : s.threads)
        if (t->joining && pthread_equal(t->joined, me->id))
            t->joining = false; // runs on as soon as the join returns
    for (size_t i = 0; i < s.threads.size(); ++i)
        if (s.threads[i] == me)
            s.threads.erase(s.threads.begin() + static_cast<long>(i));
    Advance();
}

struct Launch {
    void* (*start)(void*);
    void* arg;
    Thread* thread;
};

void* Trampoline(void* p)
{
    Launch st = *static_cast<Launch*>(p);
    delete static_cast<Launch*>(p);
    self = st.thread;
    {
        Hold hold;
        st.thread->id = pthread_self();
    }
    struct Leave {
        Thread* t;
        ~Leave() { Unregister(t); } // also on pthread_exit and cancellation
    } leave{st.thread};
    return st.start(st.arg);
}

void* Watchdog(void*)
{
    unsigned long long seen = ~0ULL;
    int still = 0;
    for (;;) {
        timespec second = {1, 0};
        __real_clock_nanosleep(CLOCK_MONOTONIC, 0, &second, nullptr);
        Hold hold;
        bool running = false;
        for (const Thread* t : state().threads)
            running = running || t->running;
        if (state().moves != seen || !running) {
            seen = state().moves;
            still = 0;
        } else if (++still >= kStuckSeconds)
            Stuck("no thread came to wait on it for a minute");
    }
    return nullptr;
}

} // namespace

void Start(std::vector<Event> script, const Hooks& hooks)
{
    State& s = state();
    int fds[2];
    if (pipe(fds) != 0 || dup2(fds[0], 0) != 0)
        Stuck("no pipe for standard input");
    close(fds[0]);
    Hold hold;
    s.inputFd = fds[1];
    std::stable_sort(script.begin(), script.end(),
                     [](const Event& a, const Event& b) { return a.ms < b.ms; });
    s.script = std::move(script);
    s.hooks = hooks;
    Thread* me = new Thread;
    me->main = true;
    me->name = "main";
    me->id = pthread_self();
    s.threads.push_back(me);
    self = me;
    pthread_t watchdog;
    __real_pthread_create(&watchdog, nullptr, Watchdog, nullptr);
    pthread_detach(watchdog);
    s.started = true;
    DeliverDue(); // what is due at 0 is there when the program starts
}

bool Started()
{
    return state().started;
}

long long NowUs()
{
    State& s = state();
    if (!s.started)
        return 0;
    if (holding)
        return (s.now - kBaseNs) / 1000;
    Hold hold;
    return (s.now - kBaseNs) / 1000;
}

} // namespace evclock

using evclock::Hold;
using evclock::OnClock;
using evclock::Thread;
using evclock::Wake;

extern "C" {

int __wrap_clock_gettime(clockid_t id, timespec* t)
{
    Thread* me = id == CLOCK_MONOTONIC && t ? OnClock() : nullptr;
    if (!me)
        return __real_clock_gettime(id, t);
    Hold hold;
    // A reader that polls the clock in a loop waits for it a millisecond at
    // a time, which ends its loop as the time it waits for would.
    if (++me->reads > evclock::kSpinReads)
        evclock::Delivered(
            evclock::Wait(me, "a loop on clock_gettime", evclock::state().now + evclock::kNsPerMs));
    *t = evclock::TimespecOf(evclock::state().now);
    return 0;
}

int __wrap_clock_nanosleep(clockid_t clock, int flags, const timespec* t, timespec* rest)
{
    Thread* me = clock == CLOCK_MONOTONIC && t ? OnClock() : nullptr;
    if (!me)
        return __real_clock_nanosleep(clock, flags, t, rest);
    if (t->tv_nsec < 0 || t->tv_nsec >= evclock::kNsPerSecond)
        return EINVAL;
    Hold hold;
    const long long now = evclock::state().now;
    const long long until = (flags & TIMER_ABSTIME) ? evclock::NsOf(*t) : now + evclock::NsOf(*t);
    if (evclock::Delivered(evclock::Wait(me, "clock_nanosleep", until)) != evclock::Signal)
        return 0;
    if (!(flags & TIMER_ABSTIME) && rest)
        *rest = evclock::TimespecOf(until - evclock::state().now);
    return EINTR;
}

int __wrap_usleep(useconds_t us)
{
    Thread* me = OnClock();
    if (!me)
        return __real_usleep(us);
    Hold hold;
    const long long until = evclock::state().now + static_cast<long long>(us) * 1000;
    if (evclock::Delivered(evclock::Wait(me, "usleep", until)) != evclock::Signal)
        return 0;
    errno = EINTR;
    return -1;
}

// A wait for standard input (or any descriptor) ends when the script's next
// line or end comes, at its timeout, or with a signal.
int __wrap_poll(pollfd* fds, nfds_t n, int timeout)
{
    Thread* me = timeout != 0 ? OnClock() : nullptr;
    if (!me)
        return __real_poll(fds, n, timeout);
    const int ready = __real_poll(fds, n, 0);
    if (ready != 0)
        return ready;
    Wake w;
    {
        Hold hold;
        const long long until =
            timeout < 0 ? evclock::kNever : evclock::state().now + timeout * evclock::kNsPerMs;
        w = evclock::Delivered(evclock::Wait(me, "poll", until, nullptr, true));
    }
    if (w == evclock::Signal) {
        errno = EINTR;
        return -1;
    }
    return __real_poll(fds, n, 0);
}

int __wrap_pthread_create(pthread_t* id, const pthread_attr_t* attr, void* (*start)(void*),
                          void* arg)
{
    if (!evclock::self || !evclock::state().started)
        return __real_pthread_create(id, attr, start, arg);
    evclock::State& s = evclock::state();
    Thread* t = new Thread;
    {
        Hold hold;
        t->number = ++s.numbered;
        const char* name = s.hooks.name ? s.hooks.name(start) : nullptr;
        t->name = name ? name : "thread " + std::to_string(t->number);
        s.threads.push_back(t); // running from now: the clock waits for its start
    }
    const int rc =
        __real_pthread_create(id, attr, evclock::Trampoline, new evclock::Launch{start, arg, t});
    Hold hold;
    if (rc == 0)
        t->id = *id;
    else {
        for (size_t i = 0; i < s.threads.size(); ++i)
            if (s.threads[i] == t)
                s.threads.erase(s.threads.begin() + static_cast<long>(i));
    }
    return rc;
}

int __wrap_pthread_join(pthread_t id, void** result)
{
    Thread* me = OnClock();
    if (!me)
        return __real_pthread_join(id, result);
    {
        Hold hold;
        me->call = "pthread_join";
        bool known = false;
        for (const Thread* t : evclock::state().threads)
            known = known || (t != me && pthread_equal(t->id, id));
        if (known) {
            me->joining = true;
            me->joined = id;
            evclock::Advance();
        }
    }
    const int rc = __real_pthread_join(id, result);
    Hold hold;
    me->joining = false;
    return rc;
}

int __wrap_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                  const timespec* until)
{
    Thread* me = OnClock();
    if (!me)
        return __real_pthread_cond_timedwait(cond, mutex, until);
    Wake w;
    {
        Hold hold;
        if (evclock::NsOf(*until) <= evclock::state().now)
            return ETIMEDOUT;
        // Released once this thread waits on the clock: a signal after that
        // finds it waiting.
        pthread_mutex_unlock(mutex);
        w = evclock::Delivered(
            evclock::Wait(me, "pthread_cond_timedwait", evclock::NsOf(*until), cond));
    }
    pthread_mutex_lock(mutex);
    return w == evclock::Deadline ? ETIMEDOUT : 0;
}

namespace
{
void WakeWaitersOf(const void* cond, bool all)
{
    if (!evclock::state().started)
        return;
    Hold hold;
    for (Thread* t : evclock::state().threads)
        if (!t->running && t->condition == cond) {
            t->wake = evclock::Condition;
            t->running = true;
            __real_pthread_cond_signal(&t->woken);
            if (!all)
                return;
        }
}
} // namespace

int __wrap_pthread_cond_signal(pthread_cond_t* cond)
{
    WakeWaitersOf(cond, false);
    return __real_pthread_cond_signal(cond);
}

int __wrap_pthread_cond_broadcast(pthread_cond_t* cond)
{
    WakeWaitersOf(cond, true);
    return __real_pthread_cond_broadcast(cond);
}

} // extern "C"

// The device models' nanosleep wrapper asks here first: the program's
// threads sleep on the event clock, any other thread in real time.
bool sim::SleepOnSimulatedClock(const timespec* duration, timespec* left, int* result)
{
    Thread* me = duration ? OnClock() : nullptr;
    if (!me)
        return false;
    if (duration->tv_sec < 0 || duration->tv_nsec < 0 ||
        duration->tv_nsec >= evclock::kNsPerSecond) {
        errno = EINVAL;
        *result = -1;
        return true;
    }
    Hold hold;
    const long long until = evclock::state().now + evclock::NsOf(*duration);
    *result = 0;
    if (evclock::Delivered(evclock::Wait(me, "nanosleep", until)) == evclock::Signal) {
        if (left)
            *left = evclock::TimespecOf(until - evclock::state().now);
        errno = EINTR;
        *result = -1;
    }
    return true;
}
