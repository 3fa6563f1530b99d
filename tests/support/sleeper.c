/* Waits until it is ended from outside. It holds none of the test's input or output: a test that
   dies early and leaves it running must not keep the test runner waiting for the output's end. */
#include <fcntl.h>
#include <unistd.h>

int main(void) {
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (null > 2) close(null);
  }
  for (;;) pause();
}
