#include <cstdio>
int main() {
  std::puts("HILLCAST: the interactive form is not built yet; use build/hillcast-batch.");
  return 0;
}
