// zimla-cli's commands. Each takes the arguments after its name and returns the exit code.
#pragma once

namespace zimla_cli
{
int render(int argc, char** argv, int first);
int check(int argc, char** argv, int first);
int dump(int argc, char** argv, int first);
int pack(int argc, char** argv, int first);
int list(int argc, char** argv, int first);
int info(int argc, char** argv, int first);
} // namespace zimla_cli
