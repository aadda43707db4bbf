/*
 * Hands control to a function that never returns, so main returns nothing itself.
 */
#include "lib/run.h"

int main() {
    zev::lib::run();
}
