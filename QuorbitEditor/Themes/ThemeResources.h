#pragma once

#include <QString>

#include <memory>

class ToolTheme;

// The themes that ship with the editor, in its resources folder "Themes": the template of every
// generated theme and the built-in themes, written as theme files.
namespace ThemeResources {

inline constexpr const char* kTemplateResource = "ThemeTemplate";
inline constexpr const char* kBasicThemeResource = "BasicTheme2018";
inline constexpr const char* kUrbanThemeResource = "UrbanTheme2018";

// The resource's file; empty when the editor has none of that name.
QString pathForResource(const QString& resourceName);
// The template theme; none when the resource is missing or unreadable.
std::shared_ptr<ToolTheme> templateTheme();
// A built-in theme: its palette and name from its resource and its quick styles generated from
// the template, unless the resource lists styles of its own. Not editable. None when missing.
std::shared_ptr<ToolTheme> builtInTheme(const QString& resourceName);

} // namespace ThemeResources
