#include "quintara.h"

int main(int argc, char** argv)
{
    return RunQuintara(argc, argv);
}
