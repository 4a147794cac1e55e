# SPDX-License-Identifier: BSD-2-Clause
# The one place where warning flags are set; every target of ours links this.
add_library(marrowleaf_warnings INTERFACE)
target_compile_options(marrowleaf_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual
  $<$<BOOL:${MARROWLEAF_WERROR}>:-Werror>)
