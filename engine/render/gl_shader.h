#pragma once

#include <string>
#include <string_view>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace sl::gl {

// True on an OpenGL ES context (the shaders then get the ES version line).
bool isEs();

// A linked program from version-less sources written in the subset GLSL
// 3.30 core and GLSL ES 3.00 share. 0 with a log line naming the shader on
// failure. `defines` ("#define X\n" lines) go right after the version line,
// for variants of one source.
GLuint buildProgram(std::string_view name, std::string_view vertex, std::string_view fragment,
                    std::string_view defines = {});

// Uniform setters that look the location up (the programs are small).
void set(GLuint program, const char* name, int v);
void set(GLuint program, const char* name, float v);
void set(GLuint program, const char* name, const glm::vec2& v);
void set(GLuint program, const char* name, const glm::vec3& v);
void set(GLuint program, const char* name, const glm::vec4& v);
void set(GLuint program, const char* name, const glm::mat3& v);
void set(GLuint program, const char* name, const glm::mat4& v);

}  // namespace sl::gl
