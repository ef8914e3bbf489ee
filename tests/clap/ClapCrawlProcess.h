#pragma once

#include "claphost/ClapPresetCrawl.h"
#include "support/BuildPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/** What a crawl process printed and how it ended. */
struct CrawlRun
{
    int exitStatus = -1; // the process's exit code, or -1 when it did not exit by itself
    std::string output, errors;
    PresetCrawl crawl;
};

/** The crawl's command: the built kravell-clap-crawl, or the words of KRAVELL_CLAP_CRAWL (a
    build for another machine, behind the emulator that runs it). */
inline std::vector<std::string> crawlCommand()
{
    const auto* fromEnvironment = std::getenv ("KRAVELL_CLAP_CRAWL");
    if (fromEnvironment == nullptr || *fromEnvironment == 0)
        return { buildPaths::clapCrawlTool };
    std::vector<std::string> words;
    std::istringstream split (fromEnvironment);
    for (std::string word; split >> word;)
        words.push_back (word);
    return words;
}

/** kravell-clap-crawl on a module in a process of its own, as hosts run their crawl, with the
    calling process's environment (its HOME, so its user preset folder), waited for until it
    ends. Its output goes through files in the scratch folder, removed again. */
inline CrawlRun runCrawl (const std::string& scratch, const std::string& module, const std::vector<std::string>& options = {})
{
    const auto outputFile = scratch + "/crawl-" + std::to_string (getpid()) + ".out";
    const auto errorFile = scratch + "/crawl-" + std::to_string (getpid()) + ".err";
    auto arguments = crawlCommand();
    arguments.insert (arguments.end(), options.begin(), options.end());
    arguments.push_back (module);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init (&files);
    posix_spawn_file_actions_addopen (&files, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&files, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const auto spawned = posix_spawn (&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&files);
    if (spawned != 0)
        throw std::runtime_error ("could not start " + arguments[0]);

    int status = 0;
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        continue;
    const auto contents = [] (const std::string& path) {
        std::ifstream file (path, std::ios::binary);
        return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    };
    CrawlRun run;
    run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.output = contents (outputFile);
    run.errors = contents (errorFile);
    run.crawl = parsePresetCrawl (run.output);
    std::remove (outputFile.c_str());
    std::remove (errorFile.c_str());
    return run;
}
