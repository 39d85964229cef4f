# Compiles files of the distribution into vesk_lib, each as standard base64 of one gzip member, in
# two tables: the eleven configuration sources in the order Defaults expects, and the support files,
# setup's one list of them, which it writes from here when it has no other copy of one. A generated
# file is rebuilt when one of its sources changes.
set(VESK_DIST_ASSETS
  .tmux.conf
  .tmux.conf.local
  confs/conf.prefix
  confs/conf.common
  confs/conf.session
  confs/conf.window
  confs/conf.codex
  confs/conf.macos
  confs/conf.linux
  confs/conf.lab
  confs/conf.plugins)
set(VESK_SUPPORT_FILES
  lib/vimrc
  lib/general-index-aligner.vim
  lib/grf-index-aligner.vim
  doc/MAPPING.md
  doc/keybindings.itermkeymap
  lists/favorite-dir.list
  lists/find-file-and-exec.list
  lists/git-porcelain.list
  lists/quillbox-ignore.list
  lists/quillbox.list
  lists/launch-app.list
  lists/note-dir.list
  lists/tidewell.list
  lists/session-name.list
  libexec/vesk/tmux)

# vesk_embed(FUNCTION NAME...): generated/FUNCTION.cpp defines FUNCTION() over the files NAME,
# each read from dist/NAME (the floating-pane layer from tools/, where it lives).
function(vesk_embed function)
  set(output ${CMAKE_BINARY_DIR}/generated/${function}.cpp)
  set(depends ${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake)
  set(entries "")
  foreach(name ${ARGN})
    if(name STREQUAL "libexec/vesk/tmux")
      set(source ${PROJECT_SOURCE_DIR}/tools/tmux-floating)
    else()
      set(source ${PROJECT_SOURCE_DIR}/dist/${name})
    endif()
    list(APPEND depends ${source})
    list(APPEND entries "${name}=${source}")
  endforeach()
  string(REPLACE ";" "|" entries "${entries}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND}
            "-DENTRIES=${entries}"
            -DFUNCTION=${function}
            -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake
    DEPENDS ${depends}
    COMMENT "Embedding ${function} from the distribution"
    VERBATIM)
  target_sources(vesk_lib PRIVATE ${output})
endfunction()

vesk_embed(embedded_assets ${VESK_DIST_ASSETS})
vesk_embed(embedded_support_files ${VESK_SUPPORT_FILES})
