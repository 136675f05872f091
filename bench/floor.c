/* The strict floor of a listing: what any program that makes it must do at
 * least. Reads every regular file under HOST_DIR once, in reads of 256 KB,
 * and writes BYTES bytes to OUTPUT ("-": standard output) in writes of
 * 512 KB. One process, one thread.
 * With --files-bbs, HOST_DIR is a tree of FILES.BBS directories: of its
 * files only the catalogues (FILES.BBS, AREAS.TXT) are read; every other
 * file is only stat'ed (as the walk over the tree stats each one), which
 * nftw does for every file it meets.
 * Usage: floor HOST_DIR OUTPUT BYTES [--files-bbs] */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <strings.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kReadSize = 256 * 1024, kWriteSize = 512 * 1024 };
static char readBuffer[kReadSize];
static char writeBuffer[kWriteSize];
static int cataloguesOnly;

static int readOne(const char* path, const struct stat* st, int type, struct FTW* where) {
  (void)st;
  if (type != FTW_F) return 0;
  if (cataloguesOnly) {
    const char* name = path + where->base;
    if (strcasecmp(name, "FILES.BBS") != 0 && strcasecmp(name, "AREAS.TXT") != 0) return 0;
  }
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 0;
  while (read(fd, readBuffer, sizeof readBuffer) > 0) {
  }
  close(fd);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[4], "--files-bbs") == 0) cataloguesOnly = 1;
  if (argc != 4 && !cataloguesOnly) {
    fprintf(stderr, "usage: floor HOST_DIR OUTPUT BYTES [--files-bbs]\n");
    return 2;
  }
  if (nftw(argv[1], readOne, 32, FTW_PHYS) != 0) return 1;
  int fd = strcmp(argv[2], "-") == 0 ? 1 : open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  long long left = atoll(argv[3]);
  memset(writeBuffer, 'x', sizeof writeBuffer);
  while (left > 0) {
    size_t n = left < kWriteSize ? (size_t)left : kWriteSize;
    ssize_t w = write(fd, writeBuffer, n);
    if (w <= 0) return 1;
    left -= w;
  }
  return fd == 1 ? 0 : close(fd) != 0;
}
