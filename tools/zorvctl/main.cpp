/*
 * Runs zorvctl on the real standard streams with default hooks.
 */
#include <iostream>

#include "zorvctl.h"

int main(int argc, char** argv)
{
    return zorvctlMain(argc, argv, std::cout, std::cerr);
}
