// kravell-clap-crawl: a CLAP module's presets as a host's preset browser indexes them, in a
// process of its own and through the module's entry alone (no plug-in instance, no framework),
// as hosts run their crawl.
//
//   kravell-clap-crawl [--repeat N] [--threads T] MODULE
//
// Crawls N times on each of T threads at once, each crawl with providers of its own, and prints
// the first crawl as claphost/ClapPresetCrawl.h describes it, with an error line for each crawl
// that found something else. Exits with 0 when there is no error line, 1 when there is, 2 when
// the module cannot be loaded or the command line is wrong.

#include "claphost/ClapPresetCrawl.h"

#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{
int usage()
{
    std::cerr << "usage: kravell-clap-crawl [--repeat N] [--threads T] MODULE" << std::endl;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    int repeat = 1, threads = 1;
    std::string modulePath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if ((argument == "--repeat" || argument == "--threads") && i + 1 < argc)
            (argument == "--repeat" ? repeat : threads) = std::atoi (argv[++i]);
        else if (modulePath.empty() && argument.rfind ("--", 0) != 0)
            modulePath = argument;
        else
            return usage();
    }
    if (modulePath.empty() || repeat < 1 || threads < 1)
        return usage();

    const ClapModule module (modulePath);
    if (! module.error().empty())
    {
        std::cerr << "could not load " << modulePath << ": " << module.error() << std::endl;
        return 2;
    }

    // Hosts index on threads of their own, never the one that loaded the module.
    std::vector<std::vector<std::string>> crawls ((size_t) threads);
    std::vector<std::thread> workers;
    for (auto& own : crawls)
        workers.emplace_back ([&module, &own, repeat] {
            for (int i = 0; i < repeat; ++i)
                own.push_back (describePresetCrawl (crawlPresets (module)));
        });
    for (auto& worker : workers)
        worker.join();

    const auto& first = crawls.front().front();
    auto output = first;
    int differing = 0;
    for (const auto& own : crawls)
        for (const auto& crawl : own)
            differing += crawl != first ? 1 : 0;
    if (differing > 0)
        output += "error\t" + std::to_string (differing) + " of " + std::to_string (repeat * threads) + " crawls found something else than the first\n";
    std::cout << output << std::flush;
    return parsePresetCrawl (output).errors.empty() ? 0 : 1;
}
