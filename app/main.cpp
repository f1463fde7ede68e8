#include <cstdio>

int main() {
    std::puts("Tivolanti");
    return 0;
}
