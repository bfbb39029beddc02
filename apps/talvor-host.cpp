#include <iostream>

int main() {
    std::cout << "talvor-host 1.3.5\n";
    return 0;
}
