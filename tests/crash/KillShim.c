// SPDX-License-Identifier: GPL-3.0-or-later
/* Loaded with LD_PRELOAD into pellor-cli by the crash test. It counts the
 * calls that change files (rename, write, copy_file_range, unlink) and kills
 * the process with SIGKILL just before the one numbered PELLOR_KILL_AT, so a
 * crash can be placed at every step of an install or uninstall. With
 * PELLOR_KILL_COUNT it writes the number of such calls into that file at exit,
 * to learn how many points a run has. With PELLOR_FLUSH_LOG it appends one
 * line to that file for each of those calls (before it is made) and for each
 * flush (once it has returned): "rename FROM TO", "link TO", "unlink PATH",
 * "fsync PATH", "fdatasync PATH", "written PATH" (a write-back waited for),
 * "syncfs PATH" or "sync", paths absolute, so
 * that a test can check what was on disk before each step, as a power cut
 * would find it. With PELLOR_STOP_AT it instead stops itself (SIGSTOP) just
 * before the call of that number, once it has written its process id into
 * the file PELLOR_STOP_SAY: a run frozen in the middle, holding what it holds,
 * until the test sends SIGCONT. A program that preloads the shim into itself
 * may watch its own steps: pellor_shim_watch, found with dlsym, sets a
 * function called just before each rename, link, unlink and write, on
 * whichever thread makes it, with the call's name and its paths, absolute
 * (the second one, the new name, only for rename and link; for a write, what
 * the descriptor names). It may hold that thread there, or end the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long calls;
static long killAt = -1;
static long stopAt = -1;
static int flushLog = -1;

static void stopHere(void);

typedef void (*Watcher)(const char* what, const char* path, const char* to);
static Watcher watcher;

void pellor_shim_watch(Watcher watch) {
    __atomic_store_n(&watcher, watch, __ATOMIC_SEQ_CST);
}

static void step(void) {
    /* The engine writes from several threads: each call gets its own number. */
    const long n = __atomic_add_fetch(&calls, 1, __ATOMIC_SEQ_CST);
    if (n == killAt) {
        kill(getpid(), SIGKILL);
    }
    if (n == stopAt) {
        stopHere();
    }
}

__attribute__((constructor)) static void start(void) {
    const char* at = getenv("PELLOR_KILL_AT");
    if (at && *at) {
        killAt = strtol(at, NULL, 10);
    }
    const char* stop = getenv("PELLOR_STOP_AT");
    if (stop && *stop) {
        stopAt = strtol(stop, NULL, 10);
    }
    const char* log = getenv("PELLOR_FLUSH_LOG");
    if (log && *log) {
        flushLog = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* The absolute path of name in the folder dir (or of dir itself). */
static void pathOf(int dir, const char* name, char* out, size_t size) {
    if (name && name[0] == '/') {
        snprintf(out, size, "%s", name);
        return;
    }
    char link[64];
    char folder[PATH_MAX];
    ssize_t n = -1;
    if (dir == AT_FDCWD) {
        n = getcwd(folder, sizeof folder) ? (ssize_t)strlen(folder) : -1;
    } else {
        snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
        n = readlink(link, folder, sizeof folder - 1);
    }
    if (n < 0) {
        n = 0;
    }
    folder[n] = '\0';
    if (name && *name) {
        snprintf(out, size, "%s/%s", folder, name);
    } else {
        snprintf(out, size, "%s", folder);
    }
}

/* One line, written in one call to a file opened for appending, so that the
 * lines of several threads never mix. */
static void logLine(const char* what, int dirA, const char* a, int dirB, const char* b) {
    if (flushLog < 0) {
        return;
    }
    char first[PATH_MAX];
    char second[PATH_MAX];
    char line[3 * PATH_MAX];
    int n = 0;
    if (!a && dirA < 0) {
        n = snprintf(line, sizeof line, "%s\n", what);
    } else {
        pathOf(dirA, a, first, sizeof first);
        if (dirB == -1 && !b) {
            n = snprintf(line, sizeof line, "%s %s\n", what, first);
        } else {
            pathOf(dirB, b, second, sizeof second);
            n = snprintf(line, sizeof line, "%s %s %s\n", what, first, second);
        }
    }
    ssize_t (*realWrite)(int, const void*, size_t) = REAL(write);
    (void)realWrite(flushLog, line, (size_t)n);
}

static void watchStep(const char* what, int dirA, const char* a, int dirB, const char* b) {
    const Watcher watch = __atomic_load_n(&watcher, __ATOMIC_SEQ_CST);
    if (!watch) {
        return;
    }
    char first[PATH_MAX];
    char second[PATH_MAX];
    pathOf(dirA, a, first, sizeof first);
    if (b) {
        pathOf(dirB, b, second, sizeof second);
    }
    watch(what, first, b ? second : NULL);
}

static void stopHere(void) {
    const char* say = getenv("PELLOR_STOP_SAY");
    if (say && *say) {
        char text[32];
        const int n = snprintf(text, sizeof text, "%ld\n", (long)getpid());
        const int fd = open(say, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ssize_t (*realWrite)(int, const void*, size_t) = REAL(write);
            (void)realWrite(fd, text, (size_t)n);
            close(fd);
        }
    }
    kill(getpid(), SIGSTOP);
}

int fsync(int fd) {
    const int r = REAL(fsync)(fd);
    logLine("fsync", fd, NULL, -1, NULL);
    return r;
}

int fdatasync(int fd) {
    const int r = REAL(fdatasync)(fd);
    logLine("fdatasync", fd, NULL, -1, NULL);
    return r;
}

int sync_file_range(int fd, off_t offset, off_t size, unsigned flags) {
    const int r = REAL(sync_file_range)(fd, offset, size, flags);
    if (flags & SYNC_FILE_RANGE_WAIT_AFTER) {
        logLine("written", fd, NULL, -1, NULL);
    }
    return r;
}

int syncfs(int fd) {
    const int r = REAL(syncfs)(fd);
    logLine("syncfs", fd, NULL, -1, NULL);
    return r;
}

void sync(void) {
    REAL(sync)();
    logLine("sync", -1, NULL, -1, NULL);
}

__attribute__((destructor)) static void finish(void) {
    const char* file = getenv("PELLOR_KILL_COUNT");
    if (!file || !*file) {
        return;
    }
    char text[32];
    const int n = snprintf(text, sizeof text, "%ld\n", __atomic_load_n(&calls, __ATOMIC_SEQ_CST));
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t (*realWrite)(int, const void*, size_t) = REAL(write);
        (void)realWrite(fd, text, (size_t)n);
        close(fd);
    }
}

int rename(const char* from, const char* to) {
    step();
    watchStep("rename", AT_FDCWD, from, AT_FDCWD, to);
    logLine("rename", AT_FDCWD, from, AT_FDCWD, to);
    return REAL(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    step();
    watchStep("rename", fromDir, from, toDir, to);
    logLine("rename", fromDir, from, toDir, to);
    return REAL(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    step();
    watchStep("rename", fromDir, from, toDir, to);
    logLine("rename", fromDir, from, toDir, to);
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    step();
    watchStep("write", fd, NULL, -1, NULL);
    return REAL(write)(fd, buffer, size);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned flags) {
    step();
    return REAL(copy_file_range)(in, inOffset, out, outOffset, size, flags);
}

int unlink(const char* path) {
    step();
    watchStep("unlink", AT_FDCWD, path, -1, NULL);
    logLine("unlink", AT_FDCWD, path, -1, NULL);
    return REAL(unlink)(path);
}

int unlinkat(int dir, const char* path, int flags) {
    step();
    watchStep("unlink", dir, path, -1, NULL);
    logLine("unlink", dir, path, -1, NULL);
    return REAL(unlinkat)(dir, path, flags);
}

int link(const char* from, const char* to) {
    step();
    watchStep("link", AT_FDCWD, from, AT_FDCWD, to);
    logLine("link", AT_FDCWD, to, -1, NULL);
    return REAL(link)(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    step();
    watchStep("link", fromDir, from, toDir, to);
    logLine("link", toDir, to, -1, NULL);
    return REAL(linkat)(fromDir, from, toDir, to, flags);
}
