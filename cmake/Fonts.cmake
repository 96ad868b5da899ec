# The font and glyph assets are committed; these targets rebuild them from
# their sources (Debian font packages and the pinned npm packages in tools/).
find_program(VELUNOR_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(VELUNOR_SYSTEM_PYTHON)
  add_custom_target(velunor_fonts
    COMMAND ${VELUNOR_SYSTEM_PYTHON} ${VELUNOR_ROOT}/tools/gen_fonts.py --out ${VELUNOR_ASSETS_DIR}/fonts
    COMMENT "Collecting fonts and building Inter Tabular"
    VERBATIM)
  add_custom_target(velunor_glyphs
    COMMAND ${VELUNOR_SYSTEM_PYTHON} ${VELUNOR_ROOT}/tools/gen_glyphs.py
    COMMENT "Copying the desktop glyphs"
    VERBATIM)
endif()
