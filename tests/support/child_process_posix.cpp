/*
 * Runs a command with its standard output and error caught in two pipes, and collects its exit
 * status. The constructor spawns the child, pump moves what it printed into out_ and err_, and
 * exited, kill and terminate look after its end. A status goes through reap once and stays in
 * status_, after which the pid is no longer signalled or waited for.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command) {
    int out[2];
    int err[2];
    // Close-on-exec keeps the pipe ends out of the child, which gets only the duplicates made
    // below as its descriptors 1 and 2.
    if (command.empty() || ::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, command[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    // The parent gives up its write ends, or read would never report the end of the stream after
    // the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    outPipe_ = out[0];
    errPipe_ = err[0];
}

ChildProcess::~ChildProcess() {
    terminate();
    closeFd(outPipe_);
    closeFd(errPipe_);
}

void ChildProcess::pump(int timeoutMs) {
    // poll skips negative descriptors, so a pipe that closeFd set to -1 comes back with revents 0.
    pollfd fds[2] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) {
        return;
    }
    int* pipes[2] = {&outPipe_, &errPipe_};
    std::string* sinks[2] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        // A hang-up without data counts too: read then returns 0 and the pipe is closed.
        if (fds[i].revents == 0) {
            continue;
        }
        char buffer[65536];
        ssize_t got = ::read(*pipes[i], buffer, sizeof buffer);
        if (got > 0) {
            sinks[i]->append(buffer, static_cast<size_t>(got));
        } else {
            closeFd(*pipes[i]);
        }
    }
}

// A line ends with its '\n' alone.
void ChildProcess::trimLineEnd(std::string&) {}

void ChildProcess::reap(int status) {
    // A signal death is reported as shells do: SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ChildProcess::exited() {
    if (!status_ && pid_ > 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reap(status);
        }
    }
    return status_.has_value();
}

int ChildProcess::kill() {
    // exited() goes first because a reaped pid may already belong to another process.
    if (pid_ > 0 && !exited()) {
        ::kill(pid_, SIGKILL);
    }
    return wait(5000).value_or(-1);
}

int ChildProcess::terminate() {
    if (pid_ <= 0) {
        return -1;
    }
    if (!exited()) {
        ::kill(pid_, SIGTERM);
        if (!wait(5000)) {
            ::kill(pid_, SIGKILL);
            // SIGKILL cannot be caught, so this wait may block.
            int status = 0;
            ::waitpid(pid_, &status, 0);
            reap(status);
        }
    }
    return *status_;
}
