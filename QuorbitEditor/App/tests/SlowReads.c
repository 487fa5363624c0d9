/* A slow disk for the program tests, loaded into the built editor with LD_PRELOAD: a read of a
 * file whose name ends in ".slow.png", ".slow.gif" or ".slow.visttheme" waits until a file of the same name with ".go"
 * after it exists. While it waits, a file with ".waiting" after the name says so, and one with
 * ".main" after it tells that the waiting read was on the program's main thread. A file with
 * ".fail" after the name instead ends the wait as a failing disk would: the read fails with EIO.
 * Every other read is passed on unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void touch(const char* path, const char* suffix) {
    char name[4200];
    snprintf(name, sizeof name, "%s%s", path, suffix);
    const int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
}

/* Whether the read may go on: 0 when it is to fail. */
static int endsIn(const char* name, ssize_t length, const char* mark) {
    const ssize_t markLength = (ssize_t)strlen(mark);
    return length >= markLength &&
           memcmp(name + length - markLength, mark, (size_t)markLength) == 0;
}

static int waitIfSlow(int fd) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (!endsIn(target, length, ".slow.png") && !endsIn(target, length, ".slow.gif") &&
        !endsIn(target, length, ".slow.visttheme"))
        return 1;
    target[length] = '\0';
    if (syscall(SYS_gettid) == getpid())
        touch(target, ".main");
    touch(target, ".waiting");
    char go[4200];
    char fail[4200];
    snprintf(go, sizeof go, "%s.go", target);
    snprintf(fail, sizeof fail, "%s.fail", target);
    struct stat st;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (stat(go, &st) != 0) {
        if (stat(fail, &st) == 0)
            return 0;
        nanosleep(&pause, NULL);
    }
    return 1;
}

ssize_t read(int fd, void* buffer, size_t count) {
    static ssize_t (*next)(int, void*, size_t);
    if (!next)
        next = (ssize_t(*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (!waitIfSlow(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, count);
}
