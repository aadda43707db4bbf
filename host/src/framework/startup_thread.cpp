/*
 * Builds the application context on a separate pthread with a fixed stack size and blocks the
 * caller until it is done. The shared `Job` lives on the caller's stack and needs no lock, because
 * the caller reads the outcome only after the join.
 */
#include "framework/startup_thread.h"

#include <cstring>
#include <exception>
#include <pthread.h>

namespace zev::framework {

namespace {

struct Job {
    const std::function<context::AppContext()> *build = nullptr;
    StartupOutcome outcome;
};

void *startup_main(void *arg) {
    auto &job = *static_cast<Job *>(arg);
    pthread_setname_np(pthread_self(), "gen-context");
    // An exception leaving a thread's entry function would terminate the program, so both handlers
    // turn it into text.
    try {
        job.outcome.context.emplace((*job.build)());
    } catch (const std::exception &error) {
        job.outcome.panic = error.what();
    } catch (...) {
        job.outcome.panic = "unknown error";
    }
    return nullptr;
}

} // namespace

StartupOutcome build_on_startup_thread(const std::function<context::AppContext()> &build) {
    Job job;
    job.build = &build;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    auto rc = pthread_attr_setstacksize(&attributes, kStartupStackSize);
    pthread_t thread{};
    if (rc == 0) {
        rc = pthread_create(&thread, &attributes, &startup_main, &job);
    }
    pthread_attr_destroy(&attributes);
    // pthread calls return the error number instead of setting errno, hence `strerror(rc)`.
    if (rc != 0) {
        job.outcome.thread_error = std::strerror(rc);
        return std::move(job.outcome);
    }
    pthread_join(thread, nullptr);
    return std::move(job.outcome);
}

} // namespace zev::framework
