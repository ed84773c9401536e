// Prints the name of every built-in word, one per line, taken from the dictionary that
// register_primitives builds: manpage_test.py checks them against the manual page, so the
// page cannot drift from the program. With --takes, each name is followed by a tab and how
// many values the word takes from the data stack (values_taken, the table's own count):
// docs_test.py holds doc/words.json's stack effects against them.
// Usage: word_names [--takes]
#include <iostream>
#include <list>
#include <string>

#include "dict/dictionary.h"

int main(int argc, char** argv)
{
    const bool takes = argc == 2 && std::string{argv[1]} == "--takes";
    if (argc > 2 || (argc == 2 && !takes)) {
        std::cerr << "usage: word_names [--takes]\n";
        return 2;
    }
    dictionary = new std::list<WORT>;
    register_primitives();
    for (const std::string& name : word_names()) {
        std::cout << name;
        if (takes) std::cout << '\t' << values_taken(*find_word(name));
        std::cout << '\n';
    }
    delete dictionary;
    dictionary = nullptr;
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
