#pragma once

#include <sys/types.h>

// What /proc reports of a process (this one, or the server's when run as its user or root):
// its resident memory in kB and its open file descriptors; -1 when the process or the field
// is not there.
long ResidentKb(pid_t pid);
int OpenDescriptors(pid_t pid);
