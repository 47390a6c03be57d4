# The tests with an X display: the window, the real board, the package installed and started.

# The X session the window tests and benchmarks drive: an X server, the program, keys and pixels.
add_library(x_session STATIC support/x_session.cpp)
target_link_libraries(x_session PUBLIC picture_support window_picture X11::X11 X11::Xtst X11::Xss X11::Xfixes
                                        X11::Xrandr)

# Programs for the program thread, run through the real host by the window tests.
election_target(executable test_programs SOURCES host/test_programs.cpp LAYERS election_host)

# The window tests start an X server of their own (Xvfb) and drive the real program, `programs`, through it.
function(add_window_tests name programs)
  add_executable(${name} host/window_test.cpp host/keyboard_window_test.cpp host/desktop_test.cpp
    host/service_test.cpp)
  # The test draws what the program draws, the prompt included, to know what the window must show.
  target_link_libraries(${name} PRIVATE x_session election_runtime GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TEST_PROGRAMS="$<TARGET_FILE:${programs}>")
  add_dependencies(${name} ${programs})
endfunction()
add_window_tests(window_tests test_programs)
# Each timeout only catches a hang: ten times what a test takes and more, as on a busy machine.
gtest_discover_tests(window_tests PROPERTIES FIXTURES_REQUIRED tmp_watch TIMEOUT 300)

# The real board under Xvfb, its clock run from a chosen moment by libfaketime: what it shows, its
# keys and ends, the faults it meets and what it touches.
# A board under ThreadSanitizer (`slow_to_end`) takes about a second to end: what it checks is the end,
# not its time.
function(add_board_window_tests name board slow_to_end)
  add_executable(${name} board/board_window_test.cpp board/board_faults_test.cpp board/board_unattended_test.cpp
    board/board_kiosk_test.cpp)
  # The figures the window must show come from the board's own vote model.
  target_link_libraries(${name} PRIVATE x_session election_board GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ELECTION_BOARD="$<TARGET_FILE:${board}>" BOARD_SLOW_TO_END=${slow_to_end}
    GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/board/golden")
  add_dependencies(${name} ${board})
endfunction()
add_board_window_tests(board_window_tests election-board 0)
# The board draws without pause and takes a core while it runs: these run alone.
gtest_discover_tests(board_window_tests PROPERTIES FIXTURES_REQUIRED tmp_watch TIMEOUT 300 RUN_SERIAL TRUE)

# The real board while its wall clock is stepped back and forward, each run on an X server of its own.
# A step is followed within a board second, so these run beside the others.
add_executable(board_clock_tests board/board_clock_step_test.cpp)
target_link_libraries(board_clock_tests PRIVATE x_session election_board GTest::gtest_main)
target_compile_definitions(board_clock_tests PRIVATE ELECTION_BOARD="$<TARGET_FILE:election-board>")
add_dependencies(board_clock_tests election-board)
gtest_discover_tests(board_clock_tests PROPERTIES FIXTURES_REQUIRED tmp_watch TIMEOUT 300)

# Two days of the board's clock in a few minutes, its window sampled at every turn of the schedule.
add_executable(board_soak_test board/board_soak_test.cpp)
target_link_libraries(board_soak_test PRIVATE x_session election_board GTest::gtest_main)
# The picture of a sample judged wrong is kept with the run's own output under Testing/.
target_compile_definitions(board_soak_test PRIVATE ELECTION_BOARD="$<TARGET_FILE:election-board>"
  SOAK_PICTURES="${CMAKE_BINARY_DIR}/Testing/soak-pictures")
add_dependencies(board_soak_test election-board)
gtest_discover_tests(board_soak_test PROPERTIES FIXTURES_REQUIRED tmp_watch TIMEOUT 900 RUN_SERIAL TRUE)

if(ELECTION_TSAN_TWINS)
  # Reports go to files as well as failing the test, so that those of programs a test ends itself are
  # seen too (./dev test lists them).
  set(SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
  file(MAKE_DIRECTORY ${SANITIZER_REPORTS})
  set(TSAN_ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66 log_path=${SANITIZER_REPORTS}/tsan")
  set(TSAN_WINDOW_ENVIRONMENT "${TSAN_ENVIRONMENT} suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tsan.supp")

  # The surface and the key buffer shared between threads, under ThreadSanitizer: any report fails the test.
  election_target(executable concurrency_tests TSAN_ONLY
    SOURCES screen/concurrency_test.cpp runtime/key_buffer_test.cpp
    LAYERS election_runtime LIBRARIES GTest::gtest_main)
  gtest_discover_tests(concurrency_tests_tsan
    TEST_SUFFIX .tsan
    PROPERTIES FIXTURES_REQUIRED tmp_watch ENVIRONMENT "${TSAN_ENVIRONMENT}")

  # One scenario of the real host under ThreadSanitizer: draw, frames, palette change, close.
  add_window_tests(window_tests_tsan test_programs_tsan)
  add_test(NAME ProgramInWindow.UnderThreadSanitizer
    COMMAND window_tests_tsan --gtest_filter=Pacing/ProgramInWindowEitherWay.DrawsShowsAndEndsOnTheCloseRequest/*)
  # Keys typed while the board-like program takes them, under ThreadSanitizer: the window thread adds
  # keys, the program thread takes them and the frame thread follows the locks; and the keys that end
  # the program.
  add_test(NAME KeysInWindow.UnderThreadSanitizer
    COMMAND window_tests_tsan --gtest_filter=Pacing/KeysInWindow.*:KeysThatEndTheProgram.*)
  set_tests_properties(ProgramInWindow.UnderThreadSanitizer KeysInWindow.UnderThreadSanitizer PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "${TSAN_WINDOW_ENVIRONMENT}")

  # The real board under ThreadSanitizer: keys typed, "!", Alt+Enter, frames and the close request, and
  # the key flood and the keys as a pause ends.
  add_board_window_tests(board_window_tests_tsan election-board_tsan 1)
  add_test(NAME BoardInWindow.UnderThreadSanitizer
    COMMAND board_window_tests_tsan --gtest_filter=BoardInWindow.*:BoardKeys.*)
  set_tests_properties(BoardInWindow.UnderThreadSanitizer PROPERTIES
    TIMEOUT 900 RUN_SERIAL TRUE
    ENVIRONMENT "${TSAN_WINDOW_ENVIRONMENT}")
endif()

# What a user installs: cmake --install, and the Debian package built by CPack, which one test makes
# for all those that read it. What a package holds is the hardened build's, so the sanitizer build
# does not test it.
if(NOT ELECTION_SANITIZE)
  set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/release-package)
  add_executable(package_tests release/package_test.cpp)
  target_link_libraries(package_tests PRIVATE x_session election_board GTest::gtest_main)
  target_compile_definitions(package_tests PRIVATE
    CMAKE_COMMAND="${CMAKE_COMMAND}" CPACK_COMMAND="${CMAKE_CPACK_COMMAND}" BUILD_DIR="${CMAKE_BINARY_DIR}"
    SOURCE_DIR="${PROJECT_SOURCE_DIR}" PACKAGE_DIR="${package_dir}" PROJECT_VERSION="${PROJECT_VERSION}")
  add_dependencies(package_tests election-board package_files)
  add_test(NAME Release.ThePackageIsBuilt
    COMMAND sh -c "rm -rf \"$1\" && \"$2\" -G DEB -B \"$1\" > /dev/null" sh ${package_dir} ${CMAKE_CPACK_COMMAND}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(Release.ThePackageIsBuilt PROPERTIES FIXTURES_SETUP debian_package TIMEOUT 300)
  # Two ./dev package runs from copies of the sources in two other folders give the same .deb.
  add_test(NAME Release.ThePackageBuildsTheSameTwice
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/package_builds_the_same ${PROJECT_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/package-twice)
  set_tests_properties(Release.ThePackageBuildsTheSameTwice PROPERTIES TIMEOUT 1200)
  gtest_discover_tests(package_tests PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED debian_package)

  # The program, the tests without a display and the package cross-built for 64-bit ARM (./dev test
  # installs the cross compiler, the arm64 libraries and qemu-user-static): those tests pass under
  # qemu-aarch64-static, and the package passes the same checks as this one, its programs emulated,
  # its board showing this build's pictures.
  option(ELECTION_ARM64_TESTS "Build the program for arm64 too, and test it under emulation" OFF)
  if(ELECTION_ARM64_TESTS)
    find_program(AARCH64_CXX aarch64-linux-gnu-g++ REQUIRED)
    find_program(QEMU_AARCH64 qemu-aarch64-static REQUIRED)
    set(arm64_dir ${CMAKE_CURRENT_BINARY_DIR}/arm64)
    add_test(NAME Arm64.TheProgramItsTestsAndItsPackageAreCrossBuilt
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/build_for_arm64 ${PROJECT_SOURCE_DIR} ${arm64_dir})
    set_tests_properties(Arm64.TheProgramItsTestsAndItsPackageAreCrossBuilt PROPERTIES
      FIXTURES_SETUP arm64_build TIMEOUT 1800)
    add_test(NAME Arm64.TheTestsWithoutADisplayPassUnderEmulation
      COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${arm64_dir}/build --output-on-failure --parallel 4)
    set_tests_properties(Arm64.TheTestsWithoutADisplayPassUnderEmulation PROPERTIES
      FIXTURES_REQUIRED arm64_build TIMEOUT 1800)
    add_test(NAME Arm64.ThePackageBuildsTheSameTwice
      COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/release/package_builds_the_same ${PROJECT_SOURCE_DIR}
              ${CMAKE_CURRENT_BINARY_DIR}/package-twice-arm64 --arch arm64)
    set_tests_properties(Arm64.ThePackageBuildsTheSameTwice PROPERTIES TIMEOUT 1200)
    gtest_discover_tests(package_tests TEST_FILTER "DebianPackage.*" TEST_SUFFIX .arm64
      TEST_LIST package_tests_arm64_TESTS PROPERTIES TIMEOUT 600)
  endif()
  # They need the leftovers watch as well, and a discovered test's properties take no list: CTest sets
  # both once it has found them.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/watch_package_tests.cmake
    "foreach(test IN LISTS package_tests_TESTS)\n"
    "  set_tests_properties(\${test} PROPERTIES FIXTURES_REQUIRED \"debian_package;tmp_watch\")\n"
    "endforeach()\n"
    "foreach(test IN LISTS package_tests_arm64_TESTS)\n"
    "  set_tests_properties(\${test} PROPERTIES FIXTURES_REQUIRED \"arm64_build;tmp_watch\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/watch_package_tests.cmake)
endif()
