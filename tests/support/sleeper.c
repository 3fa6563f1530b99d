/* Waits until it is ended from outside. */
#include <unistd.h>

int main(void) {
  for (;;) pause();
}
