// SPDX-License-Identifier: GPL-3.0-or-later
/* Loaded with LD_PRELOAD into pellor-cli by the crash test. It counts the
 * calls that change files (rename, write, copy_file_range, unlink) and kills
 * the process with SIGKILL just before the one numbered PELLOR_KILL_AT, so a
 * crash can be placed at every step of an install or uninstall. With
 * PELLOR_KILL_COUNT it writes the number of such calls into that file at exit,
 * to learn how many points a run has. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long calls;
static long killAt = -1;

static void step(void) {
    ++calls;
    if (calls == killAt) {
        kill(getpid(), SIGKILL);
    }
}

__attribute__((constructor)) static void start(void) {
    const char* at = getenv("PELLOR_KILL_AT");
    if (at && *at) {
        killAt = strtol(at, NULL, 10);
    }
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

__attribute__((destructor)) static void finish(void) {
    const char* file = getenv("PELLOR_KILL_COUNT");
    if (!file || !*file) {
        return;
    }
    char text[32];
    const int n = snprintf(text, sizeof text, "%ld\n", calls);
    const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ssize_t (*realWrite)(int, const void*, size_t) = REAL(write);
        (void)realWrite(fd, text, (size_t)n);
        close(fd);
    }
}

int rename(const char* from, const char* to) {
    step();
    return REAL(rename)(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    step();
    return REAL(renameat)(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    step();
    return REAL(renameat2)(fromDir, from, toDir, to, flags);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    step();
    return REAL(write)(fd, buffer, size);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                        unsigned flags) {
    step();
    return REAL(copy_file_range)(in, inOffset, out, outOffset, size, flags);
}

int unlink(const char* path) {
    step();
    return REAL(unlink)(path);
}

int unlinkat(int dir, const char* path, int flags) {
    step();
    return REAL(unlinkat)(dir, path, flags);
}

int link(const char* from, const char* to) {
    step();
    return REAL(link)(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    step();
    return REAL(linkat)(fromDir, from, toDir, to, flags);
}
