#include <cstdio>

int main() {
  std::fputs("corvex_desktop: built. The window arrives with the application shell.\n", stderr);
  return 0;
}
