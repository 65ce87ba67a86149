# Sourced by the sanitizer test suite and the fuzz script: every report is fatal, leaks included,
# apart from the few inside Qt itself that scripts/lsan.supp names. Qt is built without frame
# pointers, so allocation stacks are taken by the slower full unwinder: a stack cut short at the
# first Qt frame could match no suppression, or match one meant for Qt alone.
sanitizer_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizer_root/scripts/lsan.supp:print_suppressions=0"
